/*
 * Declares the tip's strike: a trigger contact starts the job, and disabling the tip kills it.
 */
#pragma once

#include "game/play/human.h"
#include "game/play/sensor.h"
#include "platform/object/component.h"
#include "platform/routine/routine.h"
#include "platform/world/job.h"

/// On the pencil's tip: sticks into a shield it strikes.
class PenncilChild final : public engine::Component {
    SNAPFIT_OBJECT(PenncilChild)
public:
    static constexpr float LIFETIME = 3.0f;
    // Seconds the tip still travels with its pencil after the contact.
    static constexpr float STICK_DELAY = 0.085f;
    engine::Ref<engine::GameObject> fx;
    engine::Ref<Sensor> sensor;

    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnDisable() override;

private:
    engine::Routine IeSetParentNull(engine::Ref<engine::Collider> other);
    // Looked up in Start; when none is found, the strike goes on without the run.
    engine::Ref<Human> human;
    engine::JobHandle job;
};
