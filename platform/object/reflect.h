#pragma once

// Field traits and the registration builder: include this where a type registers its
// fields. Every field is read, written, cloned and described as a schema through the one
// trait of its C++ type.

#include "platform/base/color.h"
#include "platform/base/layer_mask.h"
#include "platform/object/enum_traits.h"
#include "platform/object/game_object.h"
#include "platform/object/method_binding.h"
#include "platform/object/ref.h"
#include "platform/object/type_info.h"

#include <cmath>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

std::string DescribeJson(const Json& value);

/// The values a numeric field can sensibly take, both ends included, checked as it is read
/// (after the checks of the field's C++ type). A count, a rate or a duration says so here,
/// so that no file can ask play for an endless amount of work.
struct FieldRange {
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();

    static FieldRange AtLeast(double low) { return {low, std::numeric_limits<double>::infinity()}; }
    static FieldRange Between(double low, double high) { return {low, high}; }
    /// Durations, rates, sizes and counts: zero or more.
    static FieldRange NonNegative() { return AtLeast(0); }
    bool Contains(double v) const { return v >= min && v <= max; }
    std::string Describe() const;
    /// Adds "minimum" and "maximum" to a number's schema.
    void AddTo(Json& schema) const;
};

namespace detail {
/// Checks a numeric field's value, read already, against its range.
bool CheckRange(double value, const FieldRange& range, const Json& j, LoadContext& ctx);
} // namespace detail
Object* ResolveAssetRoot(const std::shared_ptr<Object>& asset);
std::string AssetPathOf(const Object* object);

template <class F, class = void>
struct FieldTraits;

template <class F>
concept Reflectable = requires {
    FieldTraits<F>::Read;
};

template <>
struct FieldTraits<bool> {
    static bool Read(const Json& j, bool& out, LoadContext& ctx) {
        if (!j.is_boolean()) return ctx.Expected("a boolean", j);
        out = j.get<bool>();
        return true;
    }
    static Json Write(const bool& v) { return v; }
    static Json Schema() { return {{"type", "boolean"}}; }
};

template <class I>
struct FieldTraits<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static bool Read(const Json& j, I& out, LoadContext& ctx) {
        if (!j.is_number_integer()) return ctx.Expected("an integer", j);
        if constexpr (std::is_unsigned_v<I>) {
            if (j.is_number_unsigned() ? j.get<uint64_t>() > std::numeric_limits<I>::max()
                                       : j.get<int64_t>() < 0)
                return ctx.Expected("an integer from 0 to " + std::to_string(std::numeric_limits<I>::max()),
                                    j);
        } else {
            const int64_t v = j.is_number_unsigned()
                                  ? static_cast<int64_t>(std::min<uint64_t>(j.get<uint64_t>(), INT64_MAX))
                                  : j.get<int64_t>();
            if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max())
                return ctx.Expected("an integer in range", j);
        }
        out = j.get<I>();
        return true;
    }
    static Json Write(const I& v) { return v; }
    static Json Schema() { return {{"type", "integer"}}; }
};

/// Floating-point fields take finite values only: a number too large for the field's type
/// (1e39 for a float) is an error rather than an infinity.
template <class R>
struct FieldTraits<R, std::enable_if_t<std::is_floating_point_v<R>>> {
    static bool Read(const Json& j, R& out, LoadContext& ctx) {
        if (!j.is_number()) return ctx.Expected("a number", j);
        const double v = j.get<double>();
        if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<R>::max()))
            return ctx.Expected(
                "a number within the range of a " + std::string(sizeof(R) == 4 ? "float" : "double"), j);
        out = static_cast<R>(v);
        return true;
    }
    static Json Write(const R& v) { return v; }
    static Json Schema() { return {{"type", "number"}}; }
};

template <>
struct FieldTraits<std::string> {
    static bool Read(const Json& j, std::string& out, LoadContext& ctx) {
        if (!j.is_string()) return ctx.Expected("a string", j);
        out = j.get<std::string>();
        return true;
    }
    static Json Write(const std::string& v) { return v; }
    static Json Schema() { return {{"type", "string"}}; }
};

namespace detail {
bool ReadFloats(const Json& j, float* out, int n, LoadContext& ctx);
Json NumberArraySchema(int n);
} // namespace detail

template <glm::length_t N>
struct FieldTraits<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static bool Read(const Json& j, V& out, LoadContext& ctx) {
        return detail::ReadFloats(j, &out[0], N, ctx);
    }
    static Json Write(const V& v) {
        Json a = Json::array();
        for (glm::length_t i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
    static Json Schema() { return detail::NumberArraySchema(N); }
};

/// Rotations are written as Euler angles in degrees (z, then x, then y).
template <>
struct FieldTraits<glm::quat> {
    static bool Read(const Json& j, glm::quat& out, LoadContext& ctx);
    static Json Write(const glm::quat& q);
    static Json Schema() { return detail::NumberArraySchema(3); }
};

/// "#rrggbb", "#rrggbbaa" or [r, g, b, a] in [0, 1].
template <>
struct FieldTraits<Color> {
    static bool Read(const Json& j, Color& out, LoadContext& ctx);
    static Json Write(const Color& c);
    static Json Schema();
};

/// An integer bit mask, or a list of layer numbers.
template <>
struct FieldTraits<LayerMask> {
    static bool Read(const Json& j, LayerMask& out, LoadContext& ctx);
    static Json Write(const LayerMask& m) { return m.value; }
    static Json Schema();
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static bool Read(const Json& j, E& out, LoadContext& ctx) {
        if constexpr (EnumTraits<E>::DEFINED) {
            if (j.is_string()) {
                for (auto& [name, value] : EnumTraits<E>::Names())
                    if (j.get<std::string>() == name) {
                        out = value;
                        return true;
                    }
                return ctx.Expected(Expectation(), j);
            }
            if (j.is_number_integer()) {
                for (auto& [name, value] : EnumTraits<E>::Names())
                    if (static_cast<int64_t>(value) == j.get<int64_t>()) {
                        out = value;
                        return true;
                    }
            }
            return ctx.Expected(Expectation(), j);
        } else {
            if (!j.is_number_integer()) return ctx.Expected("an integer", j);
            out = static_cast<E>(j.get<int64_t>());
            return true;
        }
    }
    static Json Write(const E& v) {
        if constexpr (EnumTraits<E>::DEFINED)
            for (auto& [name, value] : EnumTraits<E>::Names())
                if (value == v) return name;
        return static_cast<int64_t>(v);
    }
    static Json Schema() {
        if constexpr (EnumTraits<E>::DEFINED) {
            Json names = Json::array();
            for (auto& [name, value] : EnumTraits<E>::Names()) names.push_back(name);
            return {{"enum", names}};
        } else {
            return {{"type", "integer"}};
        }
    }
    static std::string Expectation() {
        std::string s = "one of";
        if constexpr (EnumTraits<E>::DEFINED)
            for (auto& [name, value] : EnumTraits<E>::Names()) s += std::string(" \"") + name + "\"";
        return s;
    }
};

/// {"ref": "<local id>"} names an object of the same file (for a component type: that
/// object's component of the type); {"asset": "<path>"} names an asset (for a template,
/// its root object or the root's component of the type); null is no reference.
template <class T>
struct FieldTraits<Ref<T>> {
    static T* Convert(Object* o) {
        if (o == nullptr) return nullptr;
        if (auto* t = dynamic_cast<T*>(o)) return t;
        if constexpr (std::is_base_of_v<Component, T>) {
            if (auto* go = dynamic_cast<GameObject*>(o)) return go->GetComponent<T>();
        }
        return nullptr;
    }
    static bool Read(const Json& j, Ref<T>& out, LoadContext& ctx) {
        if (j.is_null()) {
            out.Reset();
            return true;
        }
        if (j.is_object() && j.size() == 1 && j.contains("ref") && j["ref"].is_string()) {
            Object* o = ctx.resolveLocal ? ctx.resolveLocal(j["ref"].get<std::string>()) : nullptr;
            if (o == nullptr)
                return ctx.Fail("no object with id \"" + j["ref"].get<std::string>() + "\" in this file");
            T* t = Convert(o);
            if (t == nullptr)
                return ctx.Fail("object \"" + j["ref"].get<std::string>() + "\" has no " + TypeName());
            out.Reset(t);
            return true;
        }
        if (j.is_object() && j.size() == 1 && j.contains("asset") && j["asset"].is_string()) {
            if (!ctx.loadAsset) return ctx.Fail("asset references are not allowed here");
            auto asset = ctx.loadAsset(j["asset"].get<std::string>(), ctx);
            if (!asset) return false;
            T* t = Convert(ResolveAssetRoot(asset));
            if (t == nullptr)
                return ctx.Fail("asset \"" + j["asset"].get<std::string>() + "\" is not a " + TypeName());
            out.Reset(t);
            return true;
        }
        return ctx.Expected("null, {\"ref\": id} or {\"asset\": path} naming a " + TypeName(), j);
    }
    static Json Write(const Ref<T>& r) {
        const std::string path = AssetPathOf(r.Get());
        if (path.empty()) return nullptr;
        return {{"asset", path}};
    }
    static void Clone(const Ref<T>& source, Ref<T>& target, const CloneContext& map) {
        T* raw = source.Raw();
        Object* mapped = raw ? map.Remap(const_cast<std::remove_const_t<T>*>(raw)) : nullptr;
        target.Reset(mapped ? dynamic_cast<T*>(mapped) : nullptr);
    }
    static Json Schema() {
        return {{"description", "a reference to a " + TypeName()},
                {"oneOf", Json::array({{{"type", "null"}},
                                       {{"type", "object"},
                                        {"properties", {{"ref", {{"type", "string"}}}}},
                                        {"required", {"ref"}},
                                        {"additionalProperties", false}},
                                       {{"type", "object"},
                                        {"properties", {{"asset", {{"type", "string"}}}}},
                                        {"required", {"asset"}},
                                        {"additionalProperties", false}}})}};
    }
    static std::string TypeName() {
        if constexpr (requires { T::TYPE_NAME; })
            return T::TYPE_NAME;
        else
            return "object";
    }
};

template <class F>
struct FieldTraits<std::vector<F>> {
    static bool Read(const Json& j, std::vector<F>& out, LoadContext& ctx) {
        if (!j.is_array()) return ctx.Expected("an array", j);
        std::vector<F> result(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            LoadContext::Scope scope(ctx, i);
            if (!FieldTraits<F>::Read(j[i], result[i], ctx)) return false;
        }
        out = std::move(result);
        return true;
    }
    static Json Write(const std::vector<F>& v) {
        Json a = Json::array();
        for (const F& x : v) a.push_back(FieldTraits<F>::Write(x));
        return a;
    }
    static void Clone(const std::vector<F>& source, std::vector<F>& target, const CloneContext& map) {
        target.resize(source.size());
        for (size_t i = 0; i < source.size(); ++i) CloneValue(source[i], target[i], map);
    }
    static Json Schema() { return {{"type", "array"}, {"items", FieldTraits<F>::Schema()}}; }
};

/// A dictionary keyed by an enum: a JSON object whose keys are the enum's member names.
template <class K, class V>
struct FieldTraits<std::map<K, V>, std::enable_if_t<std::is_enum_v<K>>> {
    static bool Read(const Json& j, std::map<K, V>& out, LoadContext& ctx) {
        if (!j.is_object()) return ctx.Expected("an object keyed by " + FieldTraits<K>::Expectation(), j);
        std::map<K, V> result;
        for (auto it = j.begin(); it != j.end(); ++it) {
            LoadContext::Scope scope(ctx, it.key());
            K key{};
            if (!FieldTraits<K>::Read(Json(it.key()), key, ctx)) return false;
            if (!FieldTraits<V>::Read(it.value(), result[key], ctx)) return false;
        }
        out = std::move(result);
        return true;
    }
    static Json Write(const std::map<K, V>& m) {
        Json o = Json::object();
        for (auto& [k, v] : m) {
            // A key without a name (a value cast in code) is written as its number: JSON keys
            // are strings, and writing must not fail.
            const Json key = FieldTraits<K>::Write(k);
            o[key.is_string() ? key.template get<std::string>() : key.dump()] = FieldTraits<V>::Write(v);
        }
        return o;
    }
    static void Clone(const std::map<K, V>& source, std::map<K, V>& target, const CloneContext& map) {
        target.clear();
        for (auto& [k, v] : source) CloneValue(v, target[k], map);
    }
    static Json Schema() {
        Json props = Json::object();
        for (auto& [name, value] : EnumTraits<K>::Names()) props[name] = FieldTraits<V>::Schema();
        return {{"type", "object"}, {"properties", props}, {"additionalProperties", false}};
    }
};

template <class F>
void CloneValue(const F& source, F& target, const CloneContext& map) {
    if constexpr (requires { FieldTraits<F>::Clone(source, target, map); })
        FieldTraits<F>::Clone(source, target, map);
    else
        target = source;
}

/// Plain structs with fields of their own (a pool's settings in a list, say) reflect
/// through a static Describe(StructBuilder<T>&).
template <class T>
class StructBuilder {
public:
    struct Entry {
        std::string name;
        std::function<bool(T&, const Json&, LoadContext&)> read;
        std::function<Json(const T&)> write;
        std::function<void(const T&, T&, const CloneContext&)> clone;
        std::function<Json()> schema;
    };
    template <class F>
    StructBuilder& Field(const char* name, F T::*member) {
        entries.push_back(
            {name,
             [member](T& o, const Json& j, LoadContext& ctx) {
                 return FieldTraits<F>::Read(j, o.*member, ctx);
             },
             [member](const T& o) { return FieldTraits<F>::Write(o.*member); },
             [member](const T& s, T& d, const CloneContext& m) { CloneValue(s.*member, d.*member, m); },
             [] { return FieldTraits<F>::Schema(); }});
        return *this;
    }
    /// A numeric field with the range it can take.
    template <class F>
    StructBuilder& Field(const char* name, F T::*member, FieldRange range) {
        static_assert(std::is_arithmetic_v<F> && !std::is_same_v<F, bool>, "a range is for a number");
        entries.push_back({name,
                           [member, range](T& o, const Json& j, LoadContext& ctx) {
                               F value{};
                               if (!FieldTraits<F>::Read(j, value, ctx) ||
                                   !detail::CheckRange(static_cast<double>(value), range, j, ctx))
                                   return false;
                               o.*member = value;
                               return true;
                           },
                           [member](const T& o) { return FieldTraits<F>::Write(o.*member); },
                           [member](const T& s, T& d, const CloneContext&) { d.*member = s.*member; },
                           [range] {
                               Json schema = FieldTraits<F>::Schema();
                               range.AddTo(schema);
                               return schema;
                           }});
        return *this;
    }
    std::vector<Entry> entries;
};

template <class T>
    struct FieldTraits < T,
    std::enable_if_t < std::is_class_v<T>&& requires(StructBuilder<T>& b) {
    T::Describe(b);
} >> {static const std::vector<typename StructBuilder<T>::Entry> & Entries(){static const auto entries = [] {
          StructBuilder<T> b;
          T::Describe(b);
          return b.entries;
      }();
return entries;
} // namespace engine
static bool Read(const Json& j, T& out, LoadContext& ctx) {
    if (!j.is_object()) return ctx.Expected("an object", j);
    for (auto it = j.begin(); it != j.end(); ++it) {
        const auto* e = Find(it.key());
        LoadContext::Scope scope(ctx, it.key());
        if (e == nullptr) return ctx.Fail("unknown field \"" + it.key() + "\"");
        if (!e->read(out, it.value(), ctx)) return false;
    }
    return true;
}
static Json Write(const T& v) {
    Json o = Json::object();
    for (auto& e : Entries()) o[e.name] = e.write(v);
    return o;
}
static void Clone(const T& s, T& d, const CloneContext& m) {
    for (auto& e : Entries()) e.clone(s, d, m);
}
static Json Schema() {
    Json props = Json::object();
    for (auto& e : Entries()) props[e.name] = e.schema();
    return {{"type", "object"}, {"properties", props}, {"additionalProperties", false}};
}
static const typename StructBuilder<T>::Entry* Find(const std::string& name) {
    for (auto& e : Entries())
        if (e.name == name) return &e;
    return nullptr;
}
}
;

/// Registration of a type's fields, methods and facts (see SNAPFIT_REGISTER).
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class F, class C>
    TypeBuilder& Field(const char* name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>, "the field must belong to the type or a base");
        FieldInfo f;
        f.name = name;
        f.read = [member](Object& o, const Json& j, LoadContext& ctx) {
            return FieldTraits<F>::Read(j, static_cast<T&>(o).*member, ctx);
        };
        f.write = [member](const Object& o) {
            return FieldTraits<F>::Write(static_cast<const T&>(o).*member);
        };
        f.clone = [member](const Object& s, Object& d, const CloneContext& map) {
            CloneValue(static_cast<const T&>(s).*member, static_cast<T&>(d).*member, map);
        };
        f.schema = [] { return FieldTraits<F>::Schema(); };
        info_.fields.push_back(std::move(f));
        return *this;
    }
    /// A numeric field with the range it can take.
    template <class F, class C>
    TypeBuilder& Field(const char* name, F C::*member, FieldRange range) {
        static_assert(std::is_base_of_v<C, T>, "the field must belong to the type or a base");
        static_assert(std::is_arithmetic_v<F> && !std::is_same_v<F, bool>, "a range is for a number");
        Field(name, member);
        FieldInfo& f = info_.fields.back();
        f.read = [member, range](Object& o, const Json& j, LoadContext& ctx) {
            F value{};
            if (!FieldTraits<F>::Read(j, value, ctx) ||
                !detail::CheckRange(static_cast<double>(value), range, j, ctx))
                return false;
            static_cast<T&>(o).*member = value;
            return true;
        };
        f.schema = [range] {
            Json schema = FieldTraits<F>::Schema();
            range.AddTo(schema);
            return schema;
        };
        return *this;
    }
    /// A no-argument method callable by name.
    template <class C>
    TypeBuilder& Method(const char* name, void (C::*method)()) {
        static_assert(std::is_base_of_v<C, T>, "the method must belong to the type or a base");
        MethodInfo m;
        m.name = name;
        m.call = [method](Object& o) { (static_cast<T&>(o).*method)(); };
        info_.methods.push_back(std::move(m));
        return *this;
    }
    /// A one-argument method callable by name (a touch handler taking the finger, say). The
    /// argument is taken by value or by const reference.
    template <class C, class A>
    TypeBuilder& Method(const char* name, void (C::*method)(A)) {
        static_assert(std::is_base_of_v<C, T>, "the method must belong to the type or a base");
        using Arg = std::remove_cvref_t<A>;
        static_assert(!std::is_reference_v<A> || std::is_const_v<std::remove_reference_t<A>>,
                      "a method called by name takes its argument by value or by const reference");
        MethodInfo m;
        m.name = name;
        m.argType = &typeid(Arg);
        m.callWith = [method](Object& o, const void* arg) {
            (static_cast<T&>(o).*method)(*static_cast<const Arg*>(arg));
        };
        info_.methods.push_back(std::move(m));
        return *this;
    }
    TypeBuilder& Menu(const char* path, const char* fileName, int order) {
        info_.menuPath = path;
        info_.defaultFileName = fileName;
        info_.menuOrder = order;
        return *this;
    }
    /// A whole-object check run after the fields are read.
    TypeBuilder& Check(std::function<bool(const T&, LoadContext&)> check) {
        info_.validate = [check](const Object& o, LoadContext& ctx) {
            return check(static_cast<const T&>(o), ctx);
        };
        return *this;
    }
    /// A check of a component run once the whole file is read (see TypeInfo::validateInFile).
    TypeBuilder& CheckInFile(std::function<bool(const T&, LoadContext&)> check) {
        info_.validateInFile = [check](const Object& o, LoadContext& ctx) {
            return check(static_cast<const T&>(o), ctx);
        };
        return *this;
    }

private:
    TypeInfo& info_;
};

namespace detail {
std::string DottedName(const char* cppName);

template <class T, class Base>
struct Registrar {
    Registrar(const char* cppName, void (*describe)(TypeBuilder<T>&)) {
        TypeInfo& info = TypeOf<T>();
        info.fullName = DottedName(cppName);
        if constexpr (!std::is_same_v<Base, void>) info.base = &TypeOf<Base>();
        TypeBuilder<T> builder(info);
        describe(builder);
        TypeRegistry::Get().Add(info);
    }
};
} // namespace detail

// --- Events named in data ---------------------------------------------------------------------

namespace detail {
/// Checks one binding read from a file: a live target, a method name, and a component that
/// registers the method taking the event's argument or nothing.
bool CheckBinding(const MethodBinding& b, const std::type_info* argType, const std::string& argName,
                  LoadContext& ctx);
} // namespace detail

/// In a file an event is the list of its bindings: [ {"target": ..., "method": ...}, ... ].
template <class... A>
struct FieldTraits<BoundEvent<A...>, void> {
    using List = std::vector<MethodBinding>;
    static bool Read(const Json& j, BoundEvent<A...>& out, LoadContext& ctx) {
        List list;
        if (!FieldTraits<List>::Read(j, list, ctx)) return false;
        for (size_t i = 0; i < list.size(); ++i) {
            LoadContext::Scope scope(ctx, i);
            if (!detail::CheckBinding(list[i], detail::ArgTypeOf<A...>(), detail::ArgNameOf<A...>(), ctx))
                return false;
        }
        out.bindings = std::move(list);
        return true;
    }
    static Json Write(const BoundEvent<A...>& e) { return FieldTraits<List>::Write(e.bindings); }
    static void Clone(const BoundEvent<A...>& source, BoundEvent<A...>& target, const CloneContext& map) {
        // Listeners added in code belong to the original; only the authored calls are copied.
        FieldTraits<List>::Clone(source.bindings, target.bindings, map);
    }
    static Json Schema() { return FieldTraits<List>::Schema(); }
};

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
