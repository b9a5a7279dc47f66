#pragma once

#include "platform/base/color.h"
#include "platform/object/component.h"
#include "platform/object/enum_traits.h"
#include "platform/object/ref.h"

#include <array>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace engine {

/// Where particles start and which way they go, in the system object's frame.
enum class ParticleShape {
    Forward, ///< From the object's position along its forward axis.
    Cone,    ///< From a disc of `radius` facing forward, each within `coneAngle` of forward.
    Sphere,  ///< From inside a sphere of `radius`, each straight away from its centre.
};

/// How a renderer draws each particle.
enum class ParticleRenderMode {
    Billboard, ///< A soft round disc of the particle's size, facing the viewer.
    Stretched, ///< A streak of the particle's size across with soft round ends, trailing behind
               ///< the particle along its velocity as seen on screen.
};

/// The frame particles move in once emitted.
enum class ParticleSpace {
    World, ///< They keep their own course whatever the object does afterwards.
    Local, ///< They are carried along as the object moves and turns (its scale aside): a stream
           ///< that keeps its shape while its nozzle moves.
};

class ParticleSystem;

/// Where each particle of a system dies, `count` particles of another system are emitted, as
/// if that system's shape sat there (turned as that system's object is).
struct DeathEmitter {
    Ref<ParticleSystem> system;
    int count = 1;
    static void Describe(StructBuilder<DeathEmitter>& b);
};

/// One particle as a renderer draws it, in world space: four rows of two corners, from the
/// end of the head back to the end of the tail, each row's first corner on the left of the
/// direction of travel. Drawn with the texture row `ROW_V[r]` on row r (u 0 on the left, 1 on
/// the right), a round picture becomes a capsule: half the picture at each end and its middle
/// row stretched between. A billboard is a square whose two middle rows coincide.
struct ParticleOutline {
    static constexpr std::array<float, 4> ROW_V{1.0f, 0.5f, 0.5f, 0.0f};
    /// Index triples of the three quads between the rows, for one particle's first corner at 0.
    static constexpr std::array<uint32_t, 18> INDICES{0, 1, 3, 3, 2, 0, 2, 3, 5, 5, 4, 2, 4, 5, 7, 7, 6, 4};
    std::array<glm::vec3, 8> corners{};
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
    glm::vec3 position{0.0f}; ///< World space, whatever the simulation space (as is velocity).
    glm::vec3 velocity{0.0f};
    Color color;
    float size = 1;
    float age = 0;      ///< Seconds since it was emitted.
    float lifetime = 1; ///< Seconds it lives in all.
    /// In the simulation space: world, or the object's frame (position and rotation) for Local.
    glm::vec3 startPosition{0.0f};
    glm::vec3 startVelocity{0.0f};
    /// How fast it runs along its path: 1, or less with reduced motion, when it lives the
    /// longer for it (its lifetime is in seconds of game time either way).
    float pace = 1;
};

/// Emits and simulates particles in world space; drawing them is a renderer's job.
///
/// - Playing runs the system's time through cycles of `duration` seconds (again and again when
///   `looping`): bursts fire as the time passes theirs, `rateOverTime` spreads particles evenly
///   over the cycle. Each particle starts at the shape's point with `startSpeed` along its
///   direction, then falls under `gravityModifier` times 9.81 units/s² down world y, and dies
///   after `startLifetime` seconds. Motion is exact for any frame time, and a particle emitted
///   partway through a frame is already that much older at the frame's end, and starts from
///   where the moving object was at that moment (its position taken as moving evenly between
///   two advances), so a moving emitter leaves an even trail.
/// - Where a particle dies of age (not when cleared), each `onDeath` system emits its count
///   there, whether or not it is playing itself, each as old as the time since the death: a
///   splash where a stream ends. A disabled `onDeath` system gets nothing.
/// - The system advances in the animation step, after animators, while it is enabled on an
///   active object. Disabling it stops it and clears its particles; enabling it plays it when
///   `playOnAwake` is set.
/// - With reduced motion (ReducedMotion) bursts and rates emit a share of their particles, each
///   running its usual path more slowly, and a system marked `flash` does not play at all.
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
    ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
    /// Stretched: the streak's length as a multiple of its width, before speed adds to it. The
    /// length is never less than the width (a round particle).
    float lengthScale = 1;
    /// Stretched: seconds of on-screen travel the streak spans on top of that (a motion blur),
    /// at most the particle's age.
    float speedScale = 0;
    std::vector<DeathEmitter> onDeath;
    ParticleSpace simulationSpace = ParticleSpace::World;
    /// A flash (a muzzle's fire, a white-hot burst): left out with reduced motion.
    bool flash = false;

    /// Starts emitting from time 0. A system already playing (until a one-shot's last particle
    /// dies) goes on as it is; one on an inactive object or disabled does nothing, and so does a
    /// flash with reduced motion.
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

    /// How `p` is drawn by a viewer whose screen axes are `right` and `up` (world space, unit
    /// length, at right angles): a stretched particle follows its velocity's part along them.
    ParticleOutline Outline(const Particle& p, const glm::vec3& right, const glm::vec3& up) const;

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
    /// Emits one particle `age` seconds old, from the shape at the object's place or, with `at`,
    /// at that world point.
    void Spawn(float age, const glm::vec3* at = nullptr);
    void Integrate(Particle& p) const;
    /// Where `p` is `age` seconds after it was emitted, in world space.
    glm::vec3 PositionAt(const Particle& p, float age) const;
    /// Gravity's pull in the simulation space.
    glm::vec3 Gravity() const;
    /// The onDeath emissions of the particles that died in this advance of `dt`.
    void EmitDeaths(float dt);
    std::vector<ParticleSystem*> Systems(bool withChildren) const;

    std::vector<Particle> particles_;
    float time_ = 0;
    bool playing_ = false;
    /// The frame of the last advance: a system emitting into this one during a frame must know
    /// whether this one has aged its particles yet.
    int64_t advancedFrame_ = -1;
    /// The object's place and turn as of the last advance (read once a frame, not per
    /// particle), and how far it moved in that frame, over how long: a particle emitted partway
    /// through a frame starts where the object was then. No move is known before the first
    /// advance after enabling, so one placed by code after it was made leaves no trail.
    glm::vec3 framePosition_{0.0f};
    glm::quat frameRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    bool advancedSinceEnable_ = false;
    glm::vec3 frameMove_{0.0f};
    float frameTime_ = 0;
};

} // namespace engine

SNAPFIT_ENUM(engine::ParticleShape, {"Forward", engine::ParticleShape::Forward},
             {"Cone", engine::ParticleShape::Cone}, {"Sphere", engine::ParticleShape::Sphere});
SNAPFIT_ENUM(engine::ParticleSpace, {"World", engine::ParticleSpace::World},
             {"Local", engine::ParticleSpace::Local});
SNAPFIT_ENUM(engine::ParticleRenderMode, {"Billboard", engine::ParticleRenderMode::Billboard},
             {"Stretched", engine::ParticleRenderMode::Stretched});
