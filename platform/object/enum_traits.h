#pragma once

#include <utility>
#include <vector>

namespace engine {

/// Names of an enum's members for data files; specialise with SNAPFIT_ENUM.
template <class E>
struct EnumTraits {
    static constexpr bool DEFINED = false;
};

/// The member name of an enum value (SNAPFIT_ENUM), or nullptr for a value without one.
template <class E>
const char* EnumName(E value) {
    if constexpr (EnumTraits<E>::DEFINED)
        for (auto& [name, v] : EnumTraits<E>::Names())
            if (v == value) return name;
    return nullptr;
}

} // namespace engine

/// Gives an enum its member names for data files (at global scope, after the enum).
#define SNAPFIT_ENUM(Enum, ...)                                                                              \
    template <>                                                                                              \
    struct engine::EnumTraits<Enum> {                                                                        \
        static constexpr bool DEFINED = true;                                                                \
        static const std::vector<std::pair<const char*, Enum>>& Names() {                                    \
            static const std::vector<std::pair<const char*, Enum>> names = {__VA_ARGS__};                    \
            return names;                                                                                    \
        }                                                                                                    \
    }
