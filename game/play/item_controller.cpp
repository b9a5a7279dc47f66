#include "game/play/item_controller.h"

#include "platform/anim/animator.h"
#include "platform/object/reflect.h"

void ItemController::SetAnimation(const std::string& animName) { animator->SetTrigger(animName); }

void ItemController::TankShot() { tankShot->Play(true); }

namespace {

// The shot is played from an animation event, so only a model whose animator calls it needs
// one: checked once the file is read, against the controller of the animator on its object.
bool CheckTankShot(const ItemController& c, engine::LoadContext& ctx) {
    if (c.tankShot) return true;
    const auto* animator = c.GetComponent<engine::Animator>();
    const engine::AnimatorController* controller = animator ? animator->controller.Get() : nullptr;
    if (controller == nullptr) return true;
    for (const engine::AnimatorState& state : controller->states)
        for (const engine::AnimationEvent& event : state.clip.events)
            if (event.function == "TankShot") {
                engine::LoadContext::Scope scope(ctx, "tankShot");
                return ctx.Fail("expected a reference to a ParticleSystem: the animator's controller " +
                                controller->assetPath + " calls TankShot");
            }
    return true;
}

} // namespace

SNAPFIT_REGISTER(ItemController, void) {
    t.Field("animator", &ItemController::animator)
        .Field("tankShot", &ItemController::tankShot)
        .Method("TankShot", &ItemController::TankShot)
        .CheckInFile(CheckTankShot);
}
