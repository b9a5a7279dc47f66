/*
 * Makes an object stick to the collider tagged Shield that it enters: one routine scans for the
 * contact point, spawns the effect there and sets the figure running, then after STICK_DELAY moves
 * the object under the shield.
 */
#include "game/play/penncil_child.h"

#include "core/utils/wait_utils.h"
#include "platform/object/reflect.h"
#include "platform/world/world.h"

using Orvel::Core::Runtime::Utils::WaitUtils;

void PenncilChild::Start() {
    human = engine::FindObjectOfType<Human>();
    engine::Destroy(GetGameObject(), LIFETIME);
}

void PenncilChild::OnTriggerEnter(engine::Collider* other) {
    if (other->GetGameObject()->tag != "Shield") return;
    job = engine::Job::Make(this, IeSetParentNull(other));
    job->Start();
}

void PenncilChild::OnDisable() {
    // Stops a routine still waiting, so a disabled object is not reparented later.
    if (job) job->Kill();
}

engine::Routine PenncilChild::IeSetParentNull(engine::Ref<engine::Collider> other) {
    if (sensor->Scan()) {
        engine::GameObject* effect = engine::Instantiate(*fx, sensor->info.point, glm::quat(1, 0, 0, 0));
        // Instantiate was given no turn, so the effect takes the angles authored on fx.
        effect->GetTransform()->SetLocalEulerAngles(fx->GetTransform()->LocalEulerAngles());
        if (human) human->SetAnim();
    }
    static const engine::WaitForSeconds stickDelay(STICK_DELAY);
    co_yield stickDelay;
    GetTransform()->SetParent(nullptr, true);
    co_yield WaitUtils::WaitForFrame;
    // The shield may have gone with its level in the meantime.
    if (other) GetTransform()->SetParent(other->GetTransform(), true);
}

SNAPFIT_REGISTER(PenncilChild, void) {
    t.Field("fx", &PenncilChild::fx).Required().Field("sensor", &PenncilChild::sensor).Required();
}
