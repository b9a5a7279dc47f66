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

/// Switches a horn's light effect on; the light stays off from the first frame until then.
class Horn final : public engine::Component {
    SNAPFIT_OBJECT(Horn)
public:
    engine::Ref<engine::GameObject> fxLight;

    void Start() override;
    void SetActiveLight();
};

/// Spawns the fire truck's effect object under posFire, turned by the two aiming marks.
class FireTruckAnimation final : public engine::Component {
    SNAPFIT_OBJECT(FireTruckAnimation)
public:
    engine::Ref<engine::GameObject> fireTruck;
    engine::Ref<engine::Transform> posFire;
    engine::Ref<engine::Transform> pos1;
    engine::Ref<engine::Transform> pos2;

    void FireTruck();
};

/// Removes its object 5 seconds after its first frame.
class Effect final : public engine::Component {
    SNAPFIT_OBJECT(Effect)
public:
    static constexpr float LIFETIME = 5.0f;
    void Start() override;
};
