/*
 * Builds a type's description from facts the compiler knows about its class, once per type when
 * TypeOf is first asked, and hands out that same mutable object afterwards.
 */
#pragma once

#include "platform/object/component.h"
#include "platform/object/data_asset.h"
#include "platform/object/type_info.h"

#include <type_traits>

namespace engine {

namespace detail {

template <class T>
TypeInfo* MakeTypeInfo() {
    auto* info = new TypeInfo(); // Lives for the run, like the type itself.
    info->name = T::TYPE_NAME;
    info->fullName = T::TYPE_NAME;
    if constexpr (std::is_base_of_v<Component, T>) {
        info->kind = TypeKind::Component;
        // The type of a pointer to an inherited member names the class that declares it, so the
        // two differ as soon as T or a base below Component overrides Update.
        info->hasUpdate = !std::is_same_v<decltype(&T::Update), decltype(&Component::Update)>;
        info->hasLateUpdate = !std::is_same_v<decltype(&T::LateUpdate), decltype(&Component::LateUpdate)>;
    }
    if constexpr (std::is_base_of_v<DataAsset, T>) info->kind = TypeKind::DataAsset;
    if constexpr (requires { T::EXECUTION_ORDER; }) info->executionOrder = T::EXECUTION_ORDER;
    // Abstract types and those without a default constructor keep create empty.
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info->create = [] { return std::shared_ptr<Object>(std::make_shared<T>()); };
    return info;
}

} // namespace detail

/// The one description of type T, made on first use.
template <class T>
TypeInfo& TypeOf() {
    static TypeInfo* info = detail::MakeTypeInfo<T>();
    return *info;
}

} // namespace engine
