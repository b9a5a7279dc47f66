#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

using Json = nlohmann::ordered_json;
class JsonDocument;
class Object;

/// Where the asset store read an object, a component or a data asset (natively; the browser
/// records none): its file and the JSON pointer of its entry there, and of each key the entry
/// gives. Kept on the object (Object::GetProvenance) and shared by its clones, so an edit of a
/// live object can be written back into the file that made it.
struct Provenance {
    std::string file;  ///< Its path under the asset folder.
    std::string entry; ///< "/objects/3", "/objects/3/components/1"; "" for a data asset.
    /// Each key its entry gives and that key's JSON pointer; a component's fields given in its
    /// nested "fields" object point in there.
    std::vector<std::pair<std::string, std::string>> keys;
    /// For the root of an object made from a template by an entry of another file (a scene):
    /// that entry, whose name, pose, layer, tag and active flag override the template's.
    std::shared_ptr<const Provenance> instance;

    /// The pointer of a key the entry gives, or empty.
    std::string KeyPointer(std::string_view key) const;
};

/// Where an edit of one key of a loaded thing belongs: a file under the asset folder and the
/// JSON pointer of the value, which the file may not hold yet (a key its entry leaves out).
struct FieldPlace {
    std::string file;
    std::string pointer;
};

/// Finds the place of `key` of a loaded object, component or data asset:
/// - a game object's keys are its entry's ("name", "active", "layer", "tag", "position",
///   "rotation", "scale"), in the entry that made it: for an object made from a template by a
///   scene's entry, that entry, which overrides the template;
/// - a component's and a data asset's keys are their fields (and a component's "enabled"
///   flag): where the file gives them, else a new key of the entry ("fields" holds one named
///   "type" or "enabled").
/// False with one line for what no file made or a key it does not have.
[[nodiscard]] bool FindFieldPlace(const Object& thing, std::string_view key, FieldPlace& out,
                                  std::string& error);

/// The live value of that key, written as the loader reads it (a float in its shortest form).
[[nodiscard]] bool FieldValue(const Object& thing, std::string_view key, Json& out, std::string& error);

/// Writes the live value of `key` into `doc`, the document of FindFieldPlace's file (read from
/// `<asset folder>/<file>`), at its place: only that value's text changes, and a value the file
/// already holds in a form that reads back the same (90 for a turn the loader made a quaternion
/// of) is left as it is. False with one line, the document unchanged, on a wrong document or a
/// key that cannot be placed.
[[nodiscard]] bool WriteFieldBack(const Object& thing, std::string_view key, JsonDocument& doc,
                                  std::string& error);

/// For the loader: the provenance of the entry at pointer `entry` of `file`, `object` its JSON,
/// with each of its keys but those in `skip`, and those of its object under the key `nested`
/// (a component's "fields").
std::shared_ptr<Provenance> RecordProvenance(const std::string& file, const std::string& entry,
                                             const Json& object, const std::vector<std::string>& skip,
                                             std::string_view nested = {});

} // namespace engine
