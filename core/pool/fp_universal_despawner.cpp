#include "core/pool/fp_universal_despawner.h"

#include "core/pool/fast_pool_manager.h"
#include "platform/log/log.h"
#include "platform/object/game_object.h"
#include "platform/object/reflect.h"

namespace Orvel::Core::Runtime::Pool {

void FPUniversalDespawner::Start() {
    if (despawnOnAudioSourceStop) {
        aSource = GetGameObject()->GetComponentInChildren<engine::AudioSource>();
        needCheck = true;
    }
    if (despawnOnParticlesDead) {
        pSystem = GetGameObject()->GetComponentInChildren<engine::ParticleSystem>();
        needCheck = true;
    }
    StartTimers();
}

void FPUniversalDespawner::OnFastInstantiate() {
    StartTimers();
    if (despawnOnParticlesDead && pSystem && resetParticleSystem) pSystem->Play(true);
}

void FPUniversalDespawner::OnFastDestroy() {
    StopAllCoroutines();
    if (despawnOnParticlesDead && pSystem && resetParticleSystem) pSystem->Clear(true);
}

void FPUniversalDespawner::StartTimers() {
    // Restart, never add: the timers of a life count from its latest start.
    StopAllCoroutines();
    if (despawnDelayed) StartCoroutine(Despawn(delay));
    if (needCheck) StartCoroutine(CheckAlive());
}

engine::Routine FPUniversalDespawner::CheckAlive() {
    for (;;) {
        co_yield engine::WaitForSeconds(1.0f);
        if (despawnOnAudioSourceStop && aSource && !aSource->IsPlaying()) {
            StartCoroutine(Despawn(0));
            co_return;
        }
        if (despawnOnParticlesDead && pSystem && !pSystem->IsAlive(true)) {
            StartCoroutine(Despawn(0));
            co_return;
        }
    }
}

engine::Routine FPUniversalDespawner::Despawn(float despawn_delay) {
    // A zero wait still resumes at the next frame, never in this one.
    co_yield engine::WaitForSeconds(despawn_delay);
    // Stops the other timers; this routine is not resumed again and simply runs to its end.
    StopAllCoroutines();
    ReturnToPool();
}

void FPUniversalDespawner::ReturnToPool() {
    engine::GameObject* self = GetGameObject();
    if (FastPoolManager::Instance() == nullptr) {
        engine::Log::Error(
            "FastPoolManager is not present in the scene or being disabled! AutoDespawn will not working on "
            "SceneNode " +
            self->GetName());
        return;
    }
    // With nothing under the key, a pool is made from this very object and receives it.
    if (const auto pool = FastPoolManager::GetPool(targetPoolID, self, true)) pool->FastDestroy(self);
}

struct FPUniversalDespawnerFields {
    static void Describe(engine::TypeBuilder<FPUniversalDespawner>& t) {
        t.Field("targetPoolID", &FPUniversalDespawner::targetPoolID)
            .Field("despawnDelayed", &FPUniversalDespawner::despawnDelayed)
            .Field("delay", &FPUniversalDespawner::delay, engine::FieldRange::NonNegative())
            .Field("despawnOnParticlesDead", &FPUniversalDespawner::despawnOnParticlesDead)
            .Field("resetParticleSystem", &FPUniversalDespawner::resetParticleSystem)
            .Field("despawnOnAudioSourceStop", &FPUniversalDespawner::despawnOnAudioSourceStop)
            // For pools that notify by message.
            .Method("OnFastDestroy", &FPUniversalDespawner::OnFastDestroy)
            .Method("OnFastInstantiate", &FPUniversalDespawner::OnFastInstantiate)
            .Implements<IFastPoolItem>();
    }
};

} // namespace Orvel::Core::Runtime::Pool

SNAPFIT_REGISTER(Orvel::Core::Runtime::Pool::FPUniversalDespawner, void) {
    Orvel::Core::Runtime::Pool::FPUniversalDespawnerFields::Describe(t);
}
