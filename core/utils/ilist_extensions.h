#pragma once

#include <vector>

namespace Orvel::Core::Runtime::Extensions {

class IListExtensions {
public:
    IListExtensions() = delete;
    /// True when the list is absent or holds no elements.
    template <class T>
    static bool IsNullOrEmpty(const std::vector<T>* list) {
        return list == nullptr || list->empty();
    }
};

} // namespace Orvel::Core::Runtime::Extensions
