#pragma once

#include "core/pool/ifast_pool_item.h"
#include "platform/audio/audio_source.h"
#include "platform/fx/particle_system.h"
#include "platform/object/component.h"
#include "platform/object/ref.h"
#include "platform/routine/routine.h"

namespace Orvel::Core::Runtime::Pool {

/// Put on a pooled object (a short-lived effect, say) to return it to its pool by itself:
/// `delay` seconds after it starts or is handed out, once its particles have died, or once its
/// sound has stopped, whichever enabled condition comes first. The object goes back through
/// FastPoolManager to the pool keyed by TargetPoolID; with no pool under that key, one is
/// created from the object itself.
///
/// The timers start before the first frame and again on every OnFastInstantiate, and stop on
/// OnFastDestroy (deactivation stops them too). Starting them always restarts them: a fresh
/// clone handed out before its first frame gets both OnFastInstantiate and Start, and must
/// not run two sets. The particle and audio conditions are polled once a second.
///
/// The pool must tell the object about take-outs (NotificationType Interface or SendMessage)
/// for the timers to restart on reuse.
class FPUniversalDespawner final : public engine::Component, public IFastPoolItem {
    SNAPFIT_OBJECT(FPUniversalDespawner)
public:
    int TargetPoolID() const { return targetPoolID; }
    void SetTargetPoolID(int id) { targetPoolID = id; }
    bool DespawnDelayed() const { return despawnDelayed; }
    /// Seconds.
    float Delay() const { return delay; }
    bool DespawnOnParticlesDead() const { return despawnOnParticlesDead; }
    bool ResetParticleSystem() const { return resetParticleSystem; }
    bool DespawnOnAudioSourceStop() const { return despawnOnAudioSourceStop; }

    /// Stops the timers; with the particle reset, clears the particles.
    void OnFastDestroy() final;
    /// Restarts the timers; with the particle reset, plays the particles again.
    void OnFastInstantiate() final;

    /// Looks up the watched components (once, for every later life too) and starts the timers.
    void Start() override;

private:
    friend struct FPUniversalDespawnerFields;

    void StartTimers();
    engine::Routine Despawn(float despawn_delay);
    engine::Routine CheckAlive();
    void ReturnToPool();

    int targetPoolID = 0;
    bool despawnDelayed = false;
    float delay = 0;
    bool despawnOnParticlesDead = false;
    bool resetParticleSystem = false;
    bool despawnOnAudioSourceStop = false;
    // Found before the first frame; not authored, so a clone looks up its own.
    bool needCheck = false;
    engine::Ref<engine::AudioSource> aSource;
    engine::Ref<engine::ParticleSystem> pSystem;
};

} // namespace Orvel::Core::Runtime::Pool
