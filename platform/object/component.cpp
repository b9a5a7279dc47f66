/*
 * Ties a component to its game object's host: switching it on or off and running its routines go
 * through gameObject_ to host_, and do nothing without a world. A by-name call instead looks the
 * method up in the component's own type and runs it at once.
 */
#include "platform/object/component.h"

#include "platform/object/game_object.h"
#include "platform/object/object_host.h"
#include "platform/routine/routine.h"

namespace engine {

Transform* Component::GetTransform() const { return gameObject_ ? gameObject_->GetTransform() : nullptr; }

void Component::SetEnabled(bool enabled) {
    if (IsDestroyed() || enabled_ == enabled) return;
    enabled_ = enabled;
    // The flag is already stored by now, so on a template or an inactive object only enabled_
    // changes and no hook runs.
    ObjectHost* world = gameObject_ ? gameObject_->host_ : nullptr;
    if (world == nullptr || !gameObject_->ActiveInHierarchy()) return;
    if (enabled)
        world->RunCreation(*this);
    else
        world->DisableComponent(*this, false);
}

bool Component::IsActiveAndEnabled() const {
    return !IsDestroyed() && enabled_ && gameObject_ && gameObject_->GetWorld() &&
           gameObject_->ActiveInHierarchy();
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    // Like any engine call on a dead or inactive object, starting a routine there does nothing.
    if (!routine || !IsLive(this) || !gameObject_ || !gameObject_->GetWorld() ||
        !gameObject_->ActiveInHierarchy())
        return RoutineHandle();
    // The host gets shared ownership, so the component must itself be held by a shared_ptr.
    return gameObject_->host_->StartRoutine(std::move(routine), shared_from_this());
}

void Component::StopCoroutine(const RoutineHandle& handle) { handle.Stop(); }

void Component::StopAllCoroutines() {
    if (gameObject_ && gameObject_->host_) gameObject_->host_->StopRoutines(this);
}

bool Component::Invoke(std::string_view method) {
    const MethodInfo* m = GetType().FindMethod(method, nullptr);
    if (m == nullptr) return false;
    m->Call(*this);
    return true;
}

bool Component::InvokeWith(std::string_view method, const std::type_info& argType, const void* arg) {
    if (const MethodInfo* m = GetType().FindMethod(method, &argType)) {
        m->Call(*this, arg);
        return true;
    }
    // The argument is dropped here: a method that takes nothing still answers.
    return Invoke(method);
}

} // namespace engine
