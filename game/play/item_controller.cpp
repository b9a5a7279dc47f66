/*
 * Passes a caller's trigger name to the animator and the shot to the particle system; both
 * references must be set.
 */
#include "game/play/item_controller.h"

#include "platform/object/reflect.h"

void ItemController::SetAnimation(const std::string& animName) { animator->SetTrigger(animName); }

void ItemController::TankShot() { tankShot->Play(true); }

SNAPFIT_REGISTER(ItemController, void) {
    t.Field("animator", &ItemController::animator)
        .Field("tankShot", &ItemController::tankShot)
        .Method("TankShot", &ItemController::TankShot);
}
