#pragma once

#include "platform/object/component.h"
#include "platform/routine/routine.h"
#include "platform/world/job.h"

/// The pencil volley of the first level: a pencil from the spawn point every 0.4 s until Stop.
class SpawnArrow final : public engine::Component {
    SNAPFIT_OBJECT(SpawnArrow)
public:
    engine::Ref<engine::GameObject> spencil;
    engine::Ref<engine::Transform> posSpawn;

    /// Starts the volley, in place of any running one.
    void RunSpawnPencil();
    /// Ends a running volley; harmless when none runs. Pencils already out fly on.
    void Stop();

private:
    void SpawnPencil();
    engine::Routine IeSpawnSpencill();
    engine::JobHandle jobSpawn;
};
