#pragma once

#include <cstdint>
#include <span>

namespace engine {

/// One member name of an enum, for files and the inspector.
struct EnumMember {
    template <class E>
    constexpr EnumMember(const char* memberName, E memberValue)
        : name(memberName), value(static_cast<int64_t>(memberValue)) {}
    const char* name;
    int64_t value;
};

/// Names of an enum's members for data files; specialise with SNAPFIT_ENUM.
template <class E>
struct EnumTraits {
    static constexpr bool DEFINED = false;
};

/// The member name of an enum value (SNAPFIT_ENUM), or nullptr for a value without one.
template <class E>
const char* EnumName(E value) {
    if constexpr (EnumTraits<E>::DEFINED)
        for (const EnumMember& m : EnumTraits<E>::MEMBERS)
            if (m.value == static_cast<int64_t>(value)) return m.name;
    return nullptr;
}

} // namespace engine

/// Gives an enum its member names for data files (at global scope, after the enum), as
/// constant data: SNAPFIT_ENUM(Shade, {"Light", Shade::Light}, {"Dark", Shade::Dark}).
#define SNAPFIT_ENUM(Enum, ...)                                                                              \
    template <>                                                                                              \
    struct engine::EnumTraits<Enum> {                                                                        \
        static constexpr bool DEFINED = true;                                                                \
        static constexpr ::engine::EnumMember MEMBERS[] = {__VA_ARGS__};                                     \
    }
