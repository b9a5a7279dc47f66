#pragma once

#include "platform/object/field_info.h"

#include "platform/base/json_text.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace engine {

// The registration builders (reflect.h); a type's Describe names them in its header.
template <class T>
class TypeBuilder;
template <class T>
class StructBuilder;

class Object;

/// Where a data load stands, for its one error: the file, the JSON path of the value
/// being read and what was expected there.
class LoadContext {
public:
    std::string file;
    /// JSON pointer of the value being read ("/objects/2/components/0/speed").
    std::string path;
    /// The first error; once set, reading stops.
    std::string error;
    /// Finds an object of the file being read by its local id.
    std::function<Object*(const std::string& id)> resolveLocal;
    /// While an object file's fields and checks are read: whether a game object is one of
    /// its own (not one of an asset it refers to). Unset elsewhere.
    std::function<bool(const Object& gameObject)> inThisFile;
    /// Loads an asset by its path under the asset folder; sets the error itself on failure.
    std::function<std::shared_ptr<Object>(const std::string& assetPath, LoadContext& ctx)> loadAsset;

    bool Failed() const { return !error.empty(); }
    /// Records "<file>: at <path>: expected <what>, got <what the value is>" and returns false.
    bool Expected(std::string_view what, const Json& got);
    /// Records "<file>: at <path>: <message>" and returns false.
    bool Fail(std::string_view message);

    /// Appends a key or index to the JSON path for the life of the scope.
    class Scope {
    public:
        Scope(LoadContext& ctx, std::string_view key);
        Scope(LoadContext& ctx, size_t index);
        ~Scope() { ctx_.path.resize(size_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LoadContext& ctx_;
        size_t size_;
    };
};

/// Maps the objects and components of a template to those of its clone while cloning.
class CloneContext {
public:
    std::unordered_map<const Object*, Object*> map;
    /// The clone's counterpart of an object inside the template, or the object itself.
    Object* Remap(Object* original) const {
        auto it = map.find(original);
        return it == map.end() ? original : it->second;
    }
};

/// A method callable by name: from messages, UI bindings, touch notifications and
/// animation events. It takes nothing or one argument (`argType`).
struct MethodInfo {
    std::string name;
    /// The argument's type, without const or reference; nullptr for a method that takes nothing.
    const std::type_info* argType = nullptr;

    /// Calls it on an object of the type that registered it; `arg` points at a value of argType
    /// (nothing for a method that takes nothing).
    void Call(Object& object, const void* arg = nullptr) const { invoke(object, *this, arg); }

    // Set by TypeBuilder::Method: the member function pointer, kept as bytes, and the function
    // that calls it.
    void (*invoke)(Object& object, const MethodInfo& self, const void* arg) = nullptr;
    alignas(std::max_align_t) unsigned char method[2 * sizeof(void*)] = {};
};

enum class TypeKind { Component, DataAsset, Asset, Other };

/// A check of a whole object of one type, registered with it (TypeBuilder::Check): a plain
/// function of that type's objects, called through the object's base class.
class ObjectCheck {
public:
    ObjectCheck() = default;
    template <class T>
    explicit ObjectCheck(bool (*check)(const T&, LoadContext&))
        : call_([](Erased f, const Object& o, LoadContext& ctx) {
              return reinterpret_cast<bool (*)(const T&, LoadContext&)>(f)(static_cast<const T&>(o), ctx);
          }),
          check_(reinterpret_cast<Erased>(check)) {}
    explicit operator bool() const { return call_ != nullptr; }
    bool operator()(const Object& object, LoadContext& ctx) const { return call_(check_, object, ctx); }

private:
    using Erased = void (*)();
    bool (*call_)(Erased, const Object&, LoadContext&) = nullptr;
    Erased check_ = nullptr;
};

/// An interface a type implements beside its base class (a pointer handler, a mesh
/// modifier), declared at its registration (TypeBuilder::Implements) so that As<I> finds it
/// without RTTI: the interface's id and the cast from the object to it.
struct InterfaceEntry {
    const void* id;
    void* (*cast)(Object& object);
};

/// The id of an interface type for InterfaceEntry: the address of a variable of its own.
template <class I>
const void* InterfaceId() {
    static const char id = 0;
    return &id;
}

/// The reflection description of one type: fields (as data: read, written, cloned and
/// described as a schema by code that reads the descriptions), methods by name, the interfaces
/// it implements, and lifecycle facts.
class TypeInfo {
public:
    std::string name;     ///< The name data files use.
    std::string fullName; ///< Namespace-qualified with dots, for messages.
    /// The nearest C++ base class that declares SNAPFIT_OBJECT, or nullptr: type checks walk
    /// it (IsA), and so do fields, methods and checks, base first.
    const TypeInfo* base = nullptr;
    TypeKind kind = TypeKind::Other;
    /// The C++ type, for the debug builds' cross-checks against the compiler's RTTI.
    const std::type_info* cppType = nullptr;
    std::shared_ptr<Object> (*create)() = nullptr; ///< Makes one; nullptr for abstract types.
    std::vector<FieldInfo> fields;                 ///< This type's own fields, declared order.
    std::vector<InterfaceEntry> interfaces;        ///< This type's own declarations.
    std::vector<MethodInfo> methods;
    int executionOrder = 0;
    bool hasUpdate = false;
    bool hasLateUpdate = false;
    bool registered = false; ///< Listed in the registry under its name.
    /// Checks a freshly read object as a whole (required entries, matching keys); sets the
    /// context's error and returns false when the data cannot be played.
    ObjectCheck validate;
    /// Checks a component once every object and field of its file is read, so that what it
    /// names (objects below it, methods of its neighbours) can be looked up.
    ObjectCheck validateInFile;

    // Data assets: the creation menu.
    std::string menuPath;
    std::string defaultFileName;
    int menuOrder = 0;

    /// This type or one of its bases: a walk up `base`, no RTTI.
    bool IsA(const TypeInfo& other) const {
        for (const TypeInfo* t = this; t != nullptr; t = t->base)
            if (t == &other) return true;
        return false;
    }
    /// The object (of this type) as the interface with that id, declared here or by a base; nullptr if none.
    void* FindInterface(const void* id, Object& object) const {
        for (const TypeInfo* t = this; t != nullptr; t = t->base)
            for (const InterfaceEntry& e : t->interfaces)
                if (e.id == id) return e.cast(object);
        return nullptr;
    }
    /// The first method of that name, whatever it takes.
    const MethodInfo* FindMethod(std::string_view methodName) const;
    /// The method of that name taking one argument of this type (nullptr: taking nothing).
    const MethodInfo* FindMethod(std::string_view methodName, const std::type_info* argType) const;
    const FieldInfo* FindField(std::string_view fieldName) const;
    /// Base fields first, then this type's, each in declared order.
    template <class Fn>
    void ForEachField(Fn&& fn) const {
        if (base) base->ForEachField(fn);
        for (const FieldInfo& f : fields) fn(f);
    }
};

/// Every registered type by its data-file name.
class TypeRegistry {
public:
    static TypeRegistry& Get();
    void Add(TypeInfo& info);
    const TypeInfo* Find(std::string_view name) const;
    /// In registration order.
    const std::vector<TypeInfo*>& All() const { return all_; }

private:
    std::vector<TypeInfo*> all_;
    std::unordered_map<std::string, TypeInfo*> byName_;
};

template <class T>
TypeInfo& TypeOf();

} // namespace engine

namespace engine::detail {
/// What the probes below find for a class with no SNAPFIT_OBJECT at or above it.
struct NoTypedClass {};
NoTypedClass* SnapfitTypedAt(...);
NoTypedClass* SnapfitTypedAbove(...);
/// The nearest class at or above T that declares SNAPFIT_OBJECT (NoTypedClass if none): the
/// hidden friends the macro declares are found through T's bases, and overload resolution
/// prefers the one whose class is the most derived (the conversion of T* to it is the best).
template <class T>
using TypedClassOf =
    std::remove_pointer_t<decltype(SnapfitTypedAt(static_cast<T*>(nullptr), static_cast<T*>(nullptr)))>;
/// The same strictly above T: each class's probe refuses the class itself.
template <class T>
using TypedBaseOf =
    std::remove_pointer_t<decltype(SnapfitTypedAbove(static_cast<T*>(nullptr), static_cast<T*>(nullptr)))>;
/// The probes' result types, named here so that the macro spells its class only as a template
/// argument.
template <class Class>
using TypedProbe = Class*;
template <class Derived, class Class>
using TypedProbeAbove = std::enable_if_t<!std::is_same_v<Derived, Class>, Class*>;
} // namespace engine::detail

/// Declares an object type's reflection hook; place it first in the class body. Every class
/// whose objects are made (or looked up by type) declares it: its TypeInfo is its own, and
/// its base is found as the nearest base class that declares it too.
#define SNAPFIT_OBJECT(Class)                                                                                \
public:                                                                                                      \
    static constexpr const char* TYPE_NAME = #Class;                                                         \
    const ::engine::TypeInfo& GetType() const override { return ::engine::TypeOf<Class>(); }                 \
    /* Probes for the type checks' base lookup, only ever named inside decltype. */                          \
    template <class SnapfitDerived>                                                                          \
    friend ::engine::detail::TypedProbe<Class> SnapfitTypedAt(SnapfitDerived*, const Class*);                \
    template <class SnapfitDerived>                                                                          \
    friend ::engine::detail::TypedProbeAbove<SnapfitDerived, Class> SnapfitTypedAbove(SnapfitDerived*,       \
                                                                                      const Class*);         \
                                                                                                             \
private:
