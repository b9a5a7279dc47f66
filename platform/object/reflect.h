#pragma once

// The registration builders: include this where a type registers its fields. A registration
// records each field as data (field_info.h): its name, the description of its C++ type and
// where it sits. Reading, writing, cloning and the schema are written once, elsewhere, from
// those descriptions (field_json.h, field_info.h), so nothing here knows JSON.

#include "platform/base/color.h"
#include "platform/base/layer_mask.h"
#include "platform/object/enum_traits.h"
#include "platform/object/field_info.h"
#include "platform/object/game_object.h"
#include "platform/object/method_binding.h"
#include "platform/object/ref.h"
#include "platform/object/type_info.h"

#include <cstdint>
#include <cstring>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The builders' steps are a call each; inlined into the registration, they cost no function of
// their own per field type.
#define SNAPFIT_INLINE [[gnu::always_inline]] inline

namespace engine {

Object* ResolveAssetRoot(const std::shared_ptr<Object>& asset);
std::string AssetPathOf(const Object* object);

template <class T>
class StructBuilder;

namespace detail {

/// Builds the description of one C++ value type; specialised per kind below.
template <class F, class = void>
struct FieldTypeMaker;

template <class F>
constexpr FieldType Plain(FieldKind kind) {
    static_assert(std::is_trivially_copyable_v<F>, "a plain field kind is copied as bytes");
    FieldType t;
    t.kind = kind;
    t.size = sizeof(F);
    return t;
}

/// A scratch value of a container type to read into.
template <class F>
constexpr void SetScratch(FieldType& t) {
    t.make = []() -> void* { return new F(); };
    t.destroy = [](void* v) { delete static_cast<F*>(v); };
    t.moveAssign = [](void* target, void* source) {
        *static_cast<F*>(target) = std::move(*static_cast<F*>(source));
    };
}

/// The description of each value type, constant data.
template <class F>
inline constexpr FieldType FIELD_TYPE = FieldTypeMaker<F>::Make();

} // namespace detail

/// The one description of the value type F.
template <class F>
constexpr const FieldType& FieldTypeOf() {
    return detail::FIELD_TYPE<F>;
}

/// A C++ type a field can have.
template <class F>
concept Reflectable = requires {
    detail::FieldTypeMaker<F>::Make();
};

template <class F>
F* FieldInfo::Get(Object& object) const {
    return type == &FieldTypeOf<F>() ? static_cast<F*>(Address(object)) : nullptr;
}
template <class F>
const F* FieldInfo::Get(const Object& object) const {
    return type == &FieldTypeOf<F>() ? static_cast<const F*>(Address(object)) : nullptr;
}

namespace detail {

/// Applies a member pointer, kept as bytes in the FieldInfo, to its holder: an Object (a
/// type's field) or the struct itself.
template <bool OBJECT_HOLDER, class Holder, class C, class F>
void* MemberAt(void* holder, const FieldInfo& self) {
    F C::*member;
    std::memcpy(&member, self.member, sizeof member);
    Holder* h;
    if constexpr (OBJECT_HOLDER)
        h = static_cast<Holder*>(static_cast<Object*>(holder));
    else
        h = static_cast<Holder*>(holder);
    return &(static_cast<C&>(*h).*member);
}

/// Appends a field; out of line, so that a registration costs a call per field.
FieldInfo& AddField(std::vector<FieldInfo>& fields, const char* name, const FieldType& type,
                    void* (*at)(void*, const FieldInfo&), const void* member, size_t memberSize);

template <bool OBJECT_HOLDER, class Holder, class C, class F>
SNAPFIT_INLINE FieldInfo& AddField(std::vector<FieldInfo>& fields, const char* name, F C::*member) {
    static_assert(Reflectable<F>, "this C++ type cannot be a reflected field");
    static_assert(sizeof member <= sizeof(FieldInfo::member), "member pointer too large");
    return AddField(fields, name, FieldTypeOf<F>(), &MemberAt<OBJECT_HOLDER, Holder, C, F>, &member,
                    sizeof member);
}

/// Marks the field last added as required; only a reference, or a list or dictionary of them,
/// can be (the load checks that each is set).
void MarkRequired(std::vector<FieldInfo>& fields);

template <class F>
SNAPFIT_INLINE void AddRange(FieldInfo& f, FieldRange range) {
    static_assert(std::is_arithmetic_v<F> && !std::is_same_v<F, bool>, "a range is for a number");
    f.hasRange = true;
    f.range = range;
}

/// Appends a method; out of line, like AddField.
void AddMethod(std::vector<MethodInfo>& methods, const char* name, const std::type_info* argType,
               void (*invoke)(Object&, const MethodInfo&, const void*), const void* method,
               size_t methodSize);

template <class M>
M MethodOf(const MethodInfo& self) {
    M method;
    std::memcpy(&method, self.method, sizeof method);
    return method;
}

} // namespace detail

/// The fields of a plain struct, in declared order (see FieldKind::Struct).
template <class T>
class StructBuilder {
public:
    template <class F>
    SNAPFIT_INLINE StructBuilder& Field(const char* name, F T::*member) {
        detail::AddField<false, T, T, F>(entries, name, member);
        return *this;
    }
    /// A numeric field with the range it can take.
    template <class F>
    SNAPFIT_INLINE StructBuilder& Field(const char* name, F T::*member, FieldRange range) {
        detail::AddRange<F>(detail::AddField<false, T, T, F>(entries, name, member), range);
        return *this;
    }
    std::vector<FieldInfo> entries;
};

namespace detail {

template <>
struct FieldTypeMaker<bool> {
    static constexpr FieldType Make() { return Plain<bool>(FieldKind::Bool); }
};

template <class I>
struct FieldTypeMaker<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static constexpr FieldType Make() {
        FieldType t = Plain<I>(FieldKind::Integer);
        t.isSigned = std::is_signed_v<I>;
        return t;
    }
};

/// Floating-point fields take finite values only: a number too large for the field's type
/// (1e39 for a float) is an error rather than an infinity.
template <class R>
struct FieldTypeMaker<R, std::enable_if_t<std::is_floating_point_v<R>>> {
    static_assert(sizeof(R) == 4 || sizeof(R) == 8, "a float field is a float or a double");
    static constexpr FieldType Make() { return Plain<R>(FieldKind::Float); }
};

template <>
struct FieldTypeMaker<std::string> {
    static constexpr FieldType Make() {
        FieldType t;
        t.kind = FieldKind::String;
        t.size = sizeof(std::string);
        return t;
    }
};

template <glm::length_t N>
struct FieldTypeMaker<glm::vec<N, float, glm::defaultp>> {
    static constexpr FieldType Make() {
        FieldType t = Plain<glm::vec<N, float, glm::defaultp>>(FieldKind::Vector);
        t.count = static_cast<uint8_t>(N);
        return t;
    }
};

/// Rotations are written as Euler angles in degrees (z, then x, then y).
template <>
struct FieldTypeMaker<glm::quat> {
    static constexpr FieldType Make() { return Plain<glm::quat>(FieldKind::Quat); }
};

/// "#rrggbb", "#rrggbbaa" or [r, g, b, a] in [0, 1].
template <>
struct FieldTypeMaker<Color> {
    static constexpr FieldType Make() { return Plain<Color>(FieldKind::Color); }
};

/// An integer bit mask, or a list of layer numbers.
template <>
struct FieldTypeMaker<LayerMask> {
    static constexpr FieldType Make() { return Plain<LayerMask>(FieldKind::LayerMask); }
};

template <class E>
struct FieldTypeMaker<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr FieldType Make() {
        FieldType t = Plain<E>(FieldKind::Enum);
        t.isSigned = std::is_signed_v<std::underlying_type_t<E>>;
        if constexpr (EnumTraits<E>::DEFINED) {
            t.enumMembers = EnumTraits<E>::MEMBERS;
            t.enumCount = static_cast<uint32_t>(std::size(EnumTraits<E>::MEMBERS));
        }
        return t;
    }
};

/// {"ref": "<local id>"} names an object of the same file (for a component type: that
/// object's component of the type); {"asset": "<path>"} names an asset (for a template,
/// its root object or the root's component of the type); null is no reference.
template <class T>
struct FieldTypeMaker<Ref<T>> {
    using Target = std::remove_const_t<T>;
    static_assert(std::is_base_of_v<Object, Target>, "a reference field points at an Object type");
    static constexpr FieldType Make() {
        FieldType t;
        t.kind = FieldKind::Ref;
        t.size = sizeof(Ref<T>);
        t.refName = Target::TYPE_NAME;
        t.refTargetOf = []() -> const TypeInfo& { return TypeOf<Target>(); };
        t.refGet = [](const void* v) -> Object* {
            return const_cast<Target*>(static_cast<const Ref<T>*>(v)->Get());
        };
        t.refRaw = [](const void* v) -> Object* {
            return const_cast<Target*>(static_cast<const Ref<T>*>(v)->Raw());
        };
        t.refSet = [](void* v, Object* target) {
            static_cast<Ref<T>*>(v)->Reset(target ? static_cast<Target*>(target) : nullptr);
        };
        return t;
    }
};

template <class F>
struct FieldTypeMaker<std::vector<F>> {
    static_assert(!std::is_same_v<F, bool>, "std::vector<bool> has no element addresses; use another type");
    using V = std::vector<F>;
    static constexpr FieldType Make() {
        FieldType t;
        t.kind = FieldKind::List;
        t.size = sizeof(V);
        t.element = &FieldTypeOf<F>();
        t.containerSize = [](const void* v) { return static_cast<const V*>(v)->size(); };
        t.listResize = [](void* v, size_t n) { static_cast<V*>(v)->resize(n); };
        t.listElement = [](void* v, size_t i) -> void* { return &(*static_cast<V*>(v))[i]; };
        SetScratch<V>(t);
        return t;
    }
};

/// A dictionary keyed by an enum: a JSON object whose keys are the enum's member names.
template <class K, class V>
struct FieldTypeMaker<std::map<K, V>, std::enable_if_t<std::is_enum_v<K>>> {
    static_assert(EnumTraits<K>::DEFINED, "a dictionary's key is an enum with names (SNAPFIT_ENUM)");
    using M = std::map<K, V>;
    static constexpr FieldType Make() {
        FieldType t;
        t.kind = FieldKind::Map;
        t.size = sizeof(M);
        t.key = &FieldTypeOf<K>();
        t.element = &FieldTypeOf<V>();
        t.containerSize = [](const void* v) { return static_cast<const M*>(v)->size(); };
        t.mapClear = [](void* v) { static_cast<M*>(v)->clear(); };
        t.mapValue = [](void* v, int64_t key) -> void* {
            return &(*static_cast<M*>(v))[static_cast<K>(key)];
        };
        t.mapErase = [](void* v, int64_t key) { return static_cast<M*>(v)->erase(static_cast<K>(key)) > 0; };
        t.mapForEach = [](const void* v, void (*visit)(void*, int64_t, const void*), void* user) {
            for (auto& [key, value] : *static_cast<const M*>(v))
                visit(user, static_cast<int64_t>(key), &value);
        };
        SetScratch<M>(t);
        return t;
    }
};

/// Plain structs with fields of their own (a pool's settings in a list, say) reflect
/// through a static Describe(StructBuilder<T>&).
template <class T>
concept DescribedStruct = std::is_class_v<T> && requires(StructBuilder<T>& b) {
    T::Describe(b);
};

template <class T>
struct FieldTypeMaker<T, std::enable_if_t<DescribedStruct<T>>> {
    static constexpr FieldType Make() {
        FieldType t;
        t.kind = FieldKind::Struct;
        t.size = sizeof(T);
        t.fieldsOf = []() -> const std::vector<FieldInfo>& {
            static const std::vector<FieldInfo> fields = [] {
                StructBuilder<T> b;
                T::Describe(b);
                return std::move(b.entries);
            }();
            return fields;
        };
        return t;
    }
};

/// In a file an event is the list of its bindings: [ {"target": ..., "method": ...}, ... ].
template <class... A>
struct FieldTypeMaker<BoundEvent<A...>, void> {
    static constexpr FieldType Make() {
        FieldType t;
        t.kind = FieldKind::Event;
        t.size = sizeof(BoundEvent<A...>);
        t.element = &FieldTypeOf<std::vector<MethodBinding>>();
        t.eventArgOf = &ArgTypeOf<A...>;
        t.eventArgNameOf = &ArgNameOf<A...>;
        t.eventBindings = [](void* v) -> void* { return &static_cast<BoundEvent<A...>*>(v)->bindings; };
        return t;
    }
};

} // namespace detail

/// Registration of a type's fields, methods and facts (see SNAPFIT_REGISTER).
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class F, class C>
    SNAPFIT_INLINE TypeBuilder& Field(const char* name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>, "the field must belong to the type or a base");
        detail::AddField<true, T, C, F>(info_.fields, name, member);
        return *this;
    }
    /// A numeric field with the range it can take.
    template <class F, class C>
    SNAPFIT_INLINE TypeBuilder& Field(const char* name, F C::*member, FieldRange range) {
        static_assert(std::is_base_of_v<C, T>, "the field must belong to the type or a base");
        detail::AddRange<F>(detail::AddField<true, T, C, F>(info_.fields, name, member), range);
        return *this;
    }
    /// The reference field just added is one the code follows without a check: a file that
    /// leaves it out, or gives null (for a list or dictionary of references: any entry null),
    /// is refused at load, naming the field.
    ///   t.Field("inputController", &GameController::inputController).Required()
    TypeBuilder& Required() {
        detail::MarkRequired(info_.fields);
        return *this;
    }
    /// A no-argument method callable by name.
    template <class C>
    SNAPFIT_INLINE TypeBuilder& Method(const char* name, void (C::*method)()) {
        static_assert(std::is_base_of_v<C, T>, "the method must belong to the type or a base");
        using M = void (C::*)();
        static_assert(sizeof(M) <= sizeof(MethodInfo::method), "method pointer too large");
        detail::AddMethod(
            info_.methods, name, nullptr,
            [](Object& o, const MethodInfo& self, const void*) {
                (static_cast<T&>(o).*detail::MethodOf<M>(self))();
            },
            &method, sizeof method);
        return *this;
    }
    /// A one-argument method callable by name (a touch handler taking the finger, say). The
    /// argument is taken by value or by const reference.
    template <class C, class A>
    SNAPFIT_INLINE TypeBuilder& Method(const char* name, void (C::*method)(A)) {
        static_assert(std::is_base_of_v<C, T>, "the method must belong to the type or a base");
        using Arg = std::remove_cvref_t<A>;
        static_assert(!std::is_reference_v<A> || std::is_const_v<std::remove_reference_t<A>>,
                      "a method called by name takes its argument by value or by const reference");
        using M = void (C::*)(A);
        static_assert(sizeof(M) <= sizeof(MethodInfo::method), "method pointer too large");
        detail::AddMethod(
            info_.methods, name, &typeid(Arg),
            [](Object& o, const MethodInfo& self, const void* arg) {
                (static_cast<T&>(o).*detail::MethodOf<M>(self))(*static_cast<const Arg*>(arg));
            },
            &method, sizeof method);
        return *this;
    }
    /// Interfaces the type implements beside its base class (pointer handlers, mesh modifiers),
    /// so that As<I> finds them without RTTI; subtypes inherit the declaration.
    template <class... I>
    TypeBuilder& Implements() {
        static_assert((std::is_base_of_v<I, T> && ...), "the type must derive from the interface");
        (info_.interfaces.push_back(
             {InterfaceId<I>(), [](Object& o) -> void* { return static_cast<I*>(static_cast<T*>(&o)); }}),
         ...);
        return *this;
    }
    TypeBuilder& Menu(const char* path, const char* fileName, int order) {
        info_.menuPath = path;
        info_.defaultFileName = fileName;
        info_.menuOrder = order;
        return *this;
    }
    /// A whole-object check run after the fields are read.
    TypeBuilder& Check(bool (*check)(const T&, LoadContext&)) {
        info_.validate = ObjectCheck(check);
        return *this;
    }
    /// A check of a component run once the whole file is read (see TypeInfo::validateInFile).
    TypeBuilder& CheckInFile(bool (*check)(const T&, LoadContext&)) {
        info_.validateInFile = ObjectCheck(check);
        return *this;
    }

private:
    TypeInfo& info_;
};

namespace detail {
std::string DottedName(const char* cppName);
/// Names a described type after its C++ name and lists it in the registry.
void Register(TypeInfo& info, const char* cppName);

template <class T, class Base>
struct Registrar {
    // The base a type registers with is its nearest base class that declares SNAPFIT_OBJECT
    // (which the type's description finds by itself), or void for none to inherit from.
    static_assert(std::is_void_v<Base> || std::is_same_v<Base, TypedBaseOf<T>>,
                  "the registered base must be the type's nearest base with SNAPFIT_OBJECT");
    Registrar(const char* cppName, void (*describe)(TypeBuilder<T>&)) {
        TypeInfo& info = TypeOf<T>();
        TypeBuilder<T> builder(info);
        describe(builder);
        Register(info, cppName);
    }
};
} // namespace detail

} // namespace engine

#define SNAPFIT_CONCAT_INNER(a, b) a##b
#define SNAPFIT_CONCAT(a, b) SNAPFIT_CONCAT_INNER(a, b)

/// Registers a type under its name for data files, with its base type (or void) for
/// inherited fields, followed by the body that describes it through `t`:
///   SNAPFIT_REGISTER(Sensor, void) { t.Field("raycastLength", &Sensor::raycastLength); }
// Numbered by __COUNTER__ rather than the line, so that two sources compiled as one (a unity
// build) may register on the same line.
#define SNAPFIT_REGISTER(Type, Base) SNAPFIT_REGISTER_N(Type, Base, __COUNTER__)
#define SNAPFIT_REGISTER_N(Type, Base, n)                                                                    \
    static void SNAPFIT_CONCAT(snapfitDescribe, n)(::engine::TypeBuilder<Type> & t);                         \
    static const ::engine::detail::Registrar<Type, Base> SNAPFIT_CONCAT(snapfitRegistrar, n)(                \
        #Type, &SNAPFIT_CONCAT(snapfitDescribe, n));                                                         \
    static void SNAPFIT_CONCAT(snapfitDescribe, n)([[maybe_unused]] ::engine::TypeBuilder<Type> & t)
