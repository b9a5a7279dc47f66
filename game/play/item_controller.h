#pragma once

#include "platform/anim/animator.h"
#include "platform/fx/particle_system.h"
#include "platform/object/component.h"

#include <string>

/// On the root of a level's animated model: fires its animation triggers and plays the
/// tank's shot. The shot is called from the model's authored animation events.
class ItemController final : public engine::Component {
    SNAPFIT_OBJECT(ItemController)
public:
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::ParticleSystem> tankShot;

    void SetAnimation(const std::string& animName);
    /// Plays the shot with its child systems.
    void TankShot();
};
