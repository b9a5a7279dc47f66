#pragma once

#include "platform/object/type_info.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Template;
class GameObject;

/// Builds the objects of a scene or template file into a template: every object, then every
/// component, then the hierarchy, then the fields (so references may point anywhere in the
/// file). False with ctx.error set on bad data.
bool BuildTemplate(const Json& doc, Template& out, LoadContext& ctx);

/// Clones object trees with one mapping, so references between them point at the clones;
/// `make` creates each new object. Returns the clones in the order of a pre-order walk of
/// the roots; the mapping is left in `map`.
std::vector<GameObject*> CloneTrees(const std::vector<const GameObject*>& roots,
                                    const std::function<GameObject*(const std::string&)>& make,
                                    CloneContext& map);

} // namespace engine
