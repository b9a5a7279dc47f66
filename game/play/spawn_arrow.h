#pragma once

#include "game/play/sensor.h"
#include "platform/anim/animator.h"
#include "platform/object/component.h"
#include "platform/world/job.h"

/// The figure beside the pencil box: runs when a pencil tip strikes its shield.
class Human final : public engine::Component {
    SNAPFIT_OBJECT(Human)
public:
    engine::Ref<engine::Animator> animator;
    void SetAnim();
};

/// The pencil volley of the first level: a pencil from the spawn point every 0.4 s until Stop.
class SpawnArrow final : public engine::Component {
    SNAPFIT_OBJECT(SpawnArrow)
public:
    engine::Ref<engine::GameObject> spencil;
    engine::Ref<engine::Transform> posSpawn;

    void RunSpawnPencil();
    /// Ends a running volley; harmless when none runs. Pencils already out fly on.
    void Stop();

private:
    void SpawnPencil();
    engine::Routine IeSpawnSpencill();
    engine::JobHandle jobSpawn;
};

/// On the pencil's root: flies it straight ahead. A pencil body lives 3 s, like its tip, so a
/// long volley does not pile up bodies that have left the screen.
class Pencil final : public engine::Component {
    SNAPFIT_OBJECT(Pencil)
public:
    static constexpr float LIFETIME = 3.0f;
    float speed = 0;

    /// The Euler angles (degrees) become the local rotation; the flight direction is the
    /// resulting forward axis.
    void SetInfo(const glm::vec3& rotate);
    void Start() override;
    void Update() override;
    glm::vec3 MoveDir() const { return moveDir; }

private:
    glm::vec3 moveDir{0, 0, 1};
};

/// On the pencil's tip: sticks into a shield it strikes.
class PenncilChild final : public engine::Component {
    SNAPFIT_OBJECT(PenncilChild)
public:
    static constexpr float LIFETIME = 3.0f;
    static constexpr float STICK_DELAY = 0.085f;
    engine::Ref<engine::GameObject> fx;
    engine::Ref<Sensor> sensor;

    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnDisable() override;

private:
    engine::Routine IeSetParentNull(engine::Ref<engine::Collider> other);
    engine::Ref<Human> human;
    engine::JobHandle job;
};
