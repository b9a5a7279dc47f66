#pragma once

#include "platform/object/component.h"

#include <type_traits>

namespace Orvel::Core::Runtime::Utils {

/// An empty component base; each subclass names itself as T.
template <class T>
class AutoReferencer : public engine::Component {
protected:
    AutoReferencer() { static_assert(std::is_class_v<T>, "AutoReferencer takes its own subclass"); }
};

} // namespace Orvel::Core::Runtime::Utils
