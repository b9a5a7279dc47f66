#include "platform/object/game_object.h"

#include "platform/object/object_host.h"

namespace engine {

GameObject::GameObject() {
    auto t = std::make_shared<Transform>();
    transform_ = t.get();
    AttachComponent(std::move(t));
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
    return ObjectHost::Current().CreateGameObject(std::move(name), parent);
}

bool GameObject::ActiveInHierarchy() const {
    for (const Transform* t = transform_; t != nullptr; t = t->Parent())
        if (!t->GetGameObject()->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (IsDestroyed() || dying_ || activeSelf_ == active) return;
    const bool wasActive = ActiveInHierarchy();
    activeSelf_ = active;
    if (host_ == nullptr) return;
    const bool isActive = ActiveInHierarchy();
    if (!wasActive && isActive)
        host_->OnActivated(*this);
    else if (wasActive && !isActive)
        host_->OnDeactivated(*this);
}

void GameObject::AttachComponent(std::shared_ptr<Component> component) {
#ifndef NDEBUG
    // Type checks trust GetType to name the component's own class; debug builds hold that to
    // the compiler's RTTI once per component, not on every lookup.
    const Component& made = *component;
    SNAPFIT_ASSERT(typeid(made) == *made.GetType().cppType,
                   "a component's class needs SNAPFIT_OBJECT of its own");
#endif
    component->gameObject_ = this;
    components_.push_back(std::move(component));
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (auto& c : components_)
        if (!c->IsDestroyed() && c->GetType().IsA(type)) return c.get();
    return nullptr;
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    // An object whose destroy is under way (a hook adding to it) takes nothing new: the new
    // component would outlive the destroy's bookkeeping.
    if (IsDestroyed() || dying_ || !type.create || type.kind != TypeKind::Component) return nullptr;
    auto c = std::static_pointer_cast<Component>(type.create());
    AttachComponent(c);
    if (host_ != nullptr && ActiveInHierarchy()) {
        // Its creation hooks may destroy it, or this whole object, at once: both are held
        // until the hooks are done, and a component that did not survive is not handed out.
        auto self = shared_from_this();
        host_->RunCreation(*c);
        if (c->IsDestroyed()) return nullptr;
    }
    return c.get();
}

int GameObject::SendMessageWith(std::string_view method, const std::type_info& argType, const void* arg) {
    int called = 0;
    // Copy: a receiver may add or remove components.
    auto components = components_;
    for (auto& c : components)
        if (!c->IsDestroyed() && c->InvokeWith(method, argType, arg)) ++called;
    return called;
}

int GameObject::SendMessage(std::string_view method) {
    int called = 0;
    // Copy: a receiver may add or remove components.
    auto components = components_;
    for (auto& c : components)
        if (!c->IsDestroyed() && c->Invoke(method)) ++called;
    return called;
}

} // namespace engine
