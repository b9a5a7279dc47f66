/*
 * Runs an endless routine as a job that spawns pencils at posSpawn until the job is killed.
 * RunSpawnPencil and Stop share one handle, jobSpawn, and both are registered by name along with
 * the two references the spawning needs.
 */
#include "game/play/spawn_arrow.h"

#include "core/utils/wait_utils.h"
#include "game/play/pencil.h"
#include "platform/object/reflect.h"
#include "platform/time/random.h"
#include "platform/world/world.h"

using Orvel::Core::Runtime::Utils::WaitUtils;

void SpawnArrow::RunSpawnPencil() {
    // One volley at a time: a second start replaces the first, so Stop always ends it.
    if (jobSpawn) jobSpawn->Kill();
    jobSpawn = engine::Job::Make(this, IeSpawnSpencill());
    jobSpawn->Start();
}

void SpawnArrow::Stop() {
    if (jobSpawn) jobSpawn->Kill();
}

engine::Routine SpawnArrow::IeSpawnSpencill() {
    // The loop has no exit of its own, so killing the job is what ends it. It spawns before it
    // waits, so the first pencil does not sit out the 0.4 s.
    for (;;) {
        SpawnPencil();
        co_yield WaitUtils::Wait0p4Sec;
    }
}

void SpawnArrow::SpawnPencil() {
    engine::GameObject* pencil = engine::Instantiate(*spencil, posSpawn->Position(), glm::quat(1, 0, 0, 0));
    pencil->GetComponent<Pencil>()->SetInfo(posSpawn->EulerAngles());
    engine::Transform* t = pencil->GetTransform();
    // The offset is at most 1 / 1.1, about 0.91 units, in a random direction, so successive
    // pencils do not start from one point.
    t->SetPosition(t->Position() + engine::Random::InsideUnitSphere() / 1.1f);
}

SNAPFIT_REGISTER(SpawnArrow, void) {
    t.Field("spencil", &SpawnArrow::spencil)
        .Required()
        .Field("posSpawn", &SpawnArrow::posSpawn)
        .Required()
        .Method("RunSpawnPencil", &SpawnArrow::RunSpawnPencil)
        .Method("Stop", &SpawnArrow::Stop);
}
