#pragma once

#include "platform/object/component.h"
#include "platform/object/transform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ObjectHost;
class World;

/// A node of the scene: a name, a layer, a tag, an active flag, its transform and its
/// components. A game object lives either in the world (a scene object, with lifecycle
/// hooks) or in a template (inert data to clone).
class GameObject final : public Object {
    SNAPFIT_OBJECT(GameObject)
public:
    GameObject();
    ~GameObject() override;

    /// Makes an empty, active object in the current world's scene.
    static GameObject* Create(std::string name, Transform* parent = nullptr);

    Transform* GetTransform() const { return transform_; }
    World* GetWorld() const { return world_; }
    bool IsTemplate() const { return world_ == nullptr; }

    int layer = 0;
    std::string tag = "Untagged";
    bool CompareTag(std::string_view t) const { return tag == t; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const;
    /// Enables or disables the object and, through it, its children.
    void SetActive(bool active);

    /// Adds a component; on an active scene object its Awake and OnEnable run at once. Nothing
    /// when those hooks destroyed it (or its object) at once.
    template <class T>
    T* AddComponent() {
        return static_cast<T*>(AddComponent(TypeOf<T>()));
    }
    Component* AddComponent(const TypeInfo& type);

    /// The first live component that is a T (its type or a subtype; for an interface, one that
    /// implements it): a check of registered types, see As.
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = As<T>(c.get()); t && !c->IsDestroyed()) return t;
        return nullptr;
    }
    /// The same for a type known at run time (a reference field's target).
    Component* GetComponent(const TypeInfo& type) const;
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = As<T>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
        return out;
    }
    /// Searches this object, then its descendants depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    const std::vector<std::shared_ptr<Component>>& Components() const { return components_; }

    /// Calls the method of that name on every component that registers one.
    /// Returns how many were called.
    int SendMessage(std::string_view method);
    /// The same with an argument: each component's method taking an A, or else taking nothing.
    template <class A>
    int SendMessage(std::string_view method, const A& arg) {
        return SendMessageWith(method, typeid(A), &arg);
    }
    int SendMessageWith(std::string_view method, const std::type_info& argType, const void* arg);

private:
    friend class World;
    friend class Component;
    friend struct ObjectAccess;
    friend class Transform;
    friend class Template;
    void AttachComponent(std::shared_ptr<Component> component);

    Transform* transform_ = nullptr;
    std::vector<std::shared_ptr<Component>> components_;
    World* world_ = nullptr;
    /// The same world, as the object model calls it.
    ObjectHost* host_ = nullptr;
    bool activeSelf_ = true;
    bool destroyPending_ = false;
    bool persistent_ = false; ///< Kept across scene loads.
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_->Children())
        if (T* t = child->GetGameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    std::vector<const GameObject*> stack{this};
    while (!stack.empty()) {
        const GameObject* go = stack.back();
        stack.pop_back();
        if (!includeInactive && !go->ActiveInHierarchy()) continue;
        for (T* t : go->GetComponents<T>()) out.push_back(t);
        const auto& kids = go->transform_->Children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->GetGameObject());
    }
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (Transform* t = transform_; t != nullptr; t = t->Parent())
        if (T* c = t->GetGameObject()->GetComponent<T>()) return c;
    return nullptr;
}

} // namespace engine
