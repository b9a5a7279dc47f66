#pragma once

#include "platform/log/log.h"
#include "platform/object/component.h"
#include "platform/object/data_asset.h"
#include "platform/object/type_info.h"

#include <string>
#include <type_traits>

namespace engine {

namespace detail {

template <class T>
TypeInfo* MakeTypeInfo();

} // namespace detail

/// The one description of type T, made on first use. T declares SNAPFIT_OBJECT itself: a
/// class that only inherits it would be described, and found, as its base.
template <class T>
TypeInfo& TypeOf() {
    static_assert(std::is_same_v<detail::TypedClassOf<T>, T>,
                  "the type needs SNAPFIT_OBJECT(Type) of its own, first in its class body");
    static TypeInfo* info = detail::MakeTypeInfo<T>();
    return *info;
}

namespace detail {

template <class T>
TypeInfo* MakeTypeInfo() {
    auto* info = new TypeInfo(); // Lives for the run, like the type itself.
    info->name = T::TYPE_NAME;
    info->fullName = T::TYPE_NAME;
    info->cppType = &typeid(T);
    if constexpr (!std::is_same_v<TypedBaseOf<T>, NoTypedClass>) info->base = &TypeOf<TypedBaseOf<T>>();
    if constexpr (std::is_base_of_v<Component, T>) {
        info->kind = TypeKind::Component;
        info->hasUpdate = !std::is_same_v<decltype(&T::Update), decltype(&Component::Update)>;
        info->hasLateUpdate = !std::is_same_v<decltype(&T::LateUpdate), decltype(&Component::LateUpdate)>;
    }
    if constexpr (std::is_base_of_v<DataAsset, T>) info->kind = TypeKind::DataAsset;
    if constexpr (requires { T::EXECUTION_ORDER; }) info->executionOrder = T::EXECUTION_ORDER;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info->create = [] { return std::shared_ptr<Object>(std::make_shared<T>()); };
    return info;
}

template <class T>
T* AsInterface(Object& object) {
    auto* found = static_cast<T*>(object.GetType().FindInterface(InterfaceId<T>(), object));
#ifndef NDEBUG
    // Debug builds hold the declarations to what the compiler knows, so that a type that
    // implements an interface without declaring it fails the tests instead of going unheard.
    // (Off the release frame path: this is the only cast by RTTI the type checks make.)
    if ((found != nullptr) != (dynamic_cast<T*>(&object) != nullptr))
        AssertFailed(
            "As<Interface>", __FILE__, __LINE__,
            (object.GetType().fullName + (found ? " declares an interface it does not implement"
                                                : " implements an interface its registration does not "
                                                  "declare (TypeBuilder::Implements)"))
                .c_str());
#endif
    return found;
}

} // namespace detail

/// The object as a T, or nullptr when it is not one, by its registered type and without RTTI:
/// one compare for a final T, a walk up the type's bases otherwise; Component and DataAsset
/// by the type's kind; an interface (a class that is no Object) by what the object's type
/// declares it implements (TypeBuilder::Implements).
template <class T>
T* As(Object* object) {
    if (object == nullptr) return nullptr;
    if constexpr (!std::is_base_of_v<Object, T>) {
        return detail::AsInterface<T>(*object);
    } else if constexpr (std::is_same_v<T, Component>) {
        return object->GetType().kind == TypeKind::Component ? static_cast<T*>(object) : nullptr;
    } else if constexpr (std::is_same_v<T, DataAsset>) {
        return object->GetType().kind == TypeKind::DataAsset ? static_cast<T*>(object) : nullptr;
    } else if constexpr (std::is_final_v<T>) {
        return &object->GetType() == &TypeOf<T>() ? static_cast<T*>(object) : nullptr;
    } else {
        return object->GetType().IsA(TypeOf<T>()) ? static_cast<T*>(object) : nullptr;
    }
}

template <class T>
const T* As(const Object* object) {
    return As<T>(const_cast<Object*>(object));
}

} // namespace engine
