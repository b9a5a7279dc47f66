#pragma once

#include "platform/base/color.h"
#include "platform/object/component.h"
#include "platform/object/enum_traits.h"

#include <glm/vec3.hpp>
#include <vector>

namespace engine {

/// Where particles start and which way they go, in the system object's frame.
enum class ParticleShape {
    Forward, ///< From the object's position along its forward axis.
    Cone,    ///< From a disc of `radius` facing forward, each within `coneAngle` of forward.
    Sphere,  ///< From inside a sphere of `radius`, each straight away from its centre.
};

/// `count` particles at once when the system's time passes `time` (seconds into a cycle).
struct ParticleBurst {
    float time = 0;
    int count = 1;
    static void Describe(StructBuilder<ParticleBurst>& b);
};

/// A multiplier of the start colour over a particle's life, linear from `start` to `end`.
struct ColorOverLifetime {
    bool enabled = false;
    Color start;
    Color end;
    static void Describe(StructBuilder<ColorOverLifetime>& b);
};

/// A multiplier of the start size over a particle's life, linear from `start` to `end`.
struct SizeOverLifetime {
    bool enabled = false;
    float start = 1;
    float end = 1;
    static void Describe(StructBuilder<SizeOverLifetime>& b);
};

/// One live particle, in world space: what a renderer draws.
struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    Color color;
    float size = 1;
    float age = 0;      ///< Seconds since it was emitted.
    float lifetime = 1; ///< Seconds it lives in all.
    glm::vec3 startPosition{0.0f};
    glm::vec3 startVelocity{0.0f};
};

/// Emits and simulates particles in world space; drawing them is a renderer's job.
///
/// - Playing runs the system's time through cycles of `duration` seconds (again and again when
///   `looping`): bursts fire as the time passes theirs, `rateOverTime` spreads particles evenly
///   over the cycle. Each particle starts at the shape's point with `startSpeed` along its
///   direction, then falls under `gravityModifier` times 9.81 units/s² down world y, and dies
///   after `startLifetime` seconds. Motion is exact for any frame time, and a particle emitted
///   partway through a frame is already that much older at the frame's end.
/// - The system advances in the animation step, after animators, while it is enabled on an
///   active object. Disabling it stops it and clears its particles; enabling it plays it when
///   `playOnAwake` is set.
/// - Random draws come from engine::Random, so a seeded run repeats exactly.
/// - Child systems are the ParticleSystems on the objects below this one (active ones only);
///   `withChildren` calls reach all of them, at every depth.
class ParticleSystem final : public Component {
    SNAPFIT_OBJECT(ParticleSystem)
public:
    static constexpr float GRAVITY = 9.81f;
    /// The most particles a file may ask for at once (maxParticles, a burst's count), and the
    /// highest rate: play does bounded work per frame whatever the data says.
    static constexpr int MAX_PARTICLES = 10000;
    static constexpr float MAX_RATE = 10000;

    float duration = 5; ///< Seconds in one cycle; more than 0.
    bool looping = true;
    bool playOnAwake = true;
    float startLifetime = 5;
    float startSpeed = 5;
    float startSize = 1;
    Color startColor;
    float gravityModifier = 0;
    int maxParticles = 1000; ///< Emission pauses while this many live.
    float rateOverTime = 10; ///< Particles per second of the system's time.
    std::vector<ParticleBurst> bursts;
    ParticleShape shape = ParticleShape::Cone;
    float coneAngle = 25; ///< Degrees from forward, 0 to 90.
    float radius = 0;     ///< Of the cone's disc or the sphere, in the object's units.
    ColorOverLifetime colorOverLifetime;
    SizeOverLifetime sizeOverLifetime;

    /// Starts emitting from time 0. A system already playing (until a one-shot's last particle
    /// dies) goes on as it is; one on an inactive object or disabled does nothing.
    void Play(bool withChildren);
    void Play() { Play(true); }
    /// Ends emission; the live particles live out their lives.
    void Stop(bool withChildren);
    void Stop() { Stop(true); }
    /// Removes the live particles; playing goes on.
    void Clear(bool withChildren);
    void Clear() { Clear(true); }
    /// Still emitting, or with live particles; with children, true when any of them is.
    bool IsAlive(bool withChildren) const;
    bool IsAlive() const { return IsAlive(true); }
    /// Played and not stopped: true from Play until Stop, or, without looping, until the cycle
    /// is over and the last particle has died.
    bool IsPlaying() const { return playing_; }
    bool IsEmitting() const { return playing_ && (looping || time_ < duration); }
    /// Seconds into the current cycle.
    float PlaybackTime() const { return time_; }

    /// The live particles; valid until the system next advances or is cleared.
    const std::vector<Particle>& Particles() const { return particles_; }
    int ParticleCount() const { return static_cast<int>(particles_.size()); }

    void OnEnable() override;
    void OnDisable() override;

private:
    static void AdvanceMember(Component& self, float dt);
    void Advance(float dt);
    /// Emits what falls in [from, to) of this cycle (`throughEnd`: also at the cycle's end);
    /// `untilStepEnd` is the rest of the frame after `to`, to age the new particles by.
    void EmitSpan(float from, float to, bool throughEnd, float untilStepEnd);
    void Spawn(float age);
    void Integrate(Particle& p) const;
    std::vector<ParticleSystem*> Systems(bool withChildren) const;

    std::vector<Particle> particles_;
    float time_ = 0;
    bool playing_ = false;
};

} // namespace engine

SNAPFIT_ENUM(engine::ParticleShape, {"Forward", engine::ParticleShape::Forward},
             {"Cone", engine::ParticleShape::Cone}, {"Sphere", engine::ParticleShape::Sphere});
