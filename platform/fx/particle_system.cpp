#include "platform/fx/particle_system.h"

#include "platform/anim/animate_step.h"
#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/time/random.h"
#include "platform/time/reduced_motion.h"
#include "platform/time/time.h"
#include "platform/world/world.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {
namespace {

constexpr float PI = 3.14159265358979f;

Color Mix(const Color& a, const Color& b, float f) {
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

Color Times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

/// The particles a burst of `count` emits: with reduced motion a share, though never none of
/// a burst that has some, so a one-particle puff still shows.
int BurstCount(int count) {
    if (!ReducedMotion::On() || count <= 0) return count;
    return std::max(1,
                    static_cast<int>(std::lround(static_cast<float>(count) * ReducedMotion::PARTICLE_SHARE)));
}

// Checks the rules that span fields or that a plain range cannot express. The comparisons on
// floats are written as negated conditions so that NaN, for which every ordered comparison is
// false, fails too.
bool CheckSystem(const ParticleSystem& s, LoadContext& ctx) {
    auto fail = [&ctx](const char* field, const char* message) {
        LoadContext::Scope scope(ctx, field);
        return ctx.Fail(message);
    };
    if (!(s.duration > 0)) return fail("duration", "must be more than 0");
    if (!(s.startLifetime >= 0)) return fail("startLifetime", "must be 0 or more");
    if (s.maxParticles < 0) return fail("maxParticles", "must be 0 or more");
    if (!(s.rateOverTime >= 0)) return fail("rateOverTime", "must be 0 or more");
    if (!(s.coneAngle >= 0 && s.coneAngle <= 90)) return fail("coneAngle", "must lie from 0 to 90 degrees");
    if (!(s.radius >= 0)) return fail("radius", "must be 0 or more");
    for (size_t i = 0; i < s.onDeath.size(); ++i) {
        LoadContext::Scope list(ctx, "onDeath");
        LoadContext::Scope scope(ctx, i);
        const ParticleSystem* target = s.onDeath[i].system.Get();
        if (target == nullptr) return fail("system", "must name a particle system");
        // Its deaths would feed its own list while that list is being walked, and grow it
        // without end.
        if (target == &s) return fail("system", "must name another particle system than this one");
    }
    for (size_t i = 0; i < s.bursts.size(); ++i) {
        LoadContext::Scope list(ctx, "bursts");
        LoadContext::Scope scope(ctx, i);
        // A time equal to the duration is allowed; EmitSpan fires such a burst as the cycle
        // closes.
        if (!(s.bursts[i].time >= 0 && s.bursts[i].time <= s.duration))
            return fail("time", "a burst's time must lie within the duration");
        if (s.bursts[i].count < 0) return fail("count", "must be 0 or more");
    }
    return true;
}

// Checked once the whole file is read, when every system's list is: the systems its deaths
// emit from are of this file (an asset's system is an inert template that never draws), and no
// chain of them leads back here, however long, or deaths would feed deaths without end.
bool CheckDeathChain(const ParticleSystem& s, LoadContext& ctx) {
    for (size_t i = 0; i < s.onDeath.size(); ++i) {
        const ParticleSystem* target = s.onDeath[i].system.Get();
        if (target == nullptr || !ctx.inThisFile || ctx.inThisFile(*target->GetGameObject())) continue;
        LoadContext::Scope list(ctx, "onDeath");
        LoadContext::Scope scope(ctx, i);
        LoadContext::Scope field(ctx, "system");
        return ctx.Fail("expected a particle system of this file ({\"ref\": id}), got an asset's");
    }
    std::vector<const ParticleSystem*> seen;
    std::vector<const ParticleSystem*> next;
    for (const DeathEmitter& e : s.onDeath) next.push_back(e.system.Get());
    while (!next.empty()) {
        const ParticleSystem* at = next.back();
        next.pop_back();
        if (at == nullptr || std::find(seen.begin(), seen.end(), at) != seen.end()) continue;
        if (at == &s) {
            LoadContext::Scope list(ctx, "onDeath");
            return ctx.Fail("leads back to this particle system through the systems it emits from, which "
                            "would emit without end");
        }
        seen.push_back(at);
        for (const DeathEmitter& e : at->onDeath) next.push_back(e.system.Get());
    }
    return true;
}

} // namespace

// The range here can only refuse negative times. The upper limit depends on the owning system's
// duration, so CheckSystem tests it.
void ParticleBurst::Describe(StructBuilder<ParticleBurst>& b) {
    b.Field("time", &ParticleBurst::time, FieldRange::NonNegative())
        .Field("count", &ParticleBurst::count, FieldRange::Between(0, ParticleSystem::MAX_PARTICLES));
}

void DeathEmitter::Describe(StructBuilder<DeathEmitter>& b) {
    b.Field("system", &DeathEmitter::system)
        .Field("count", &DeathEmitter::count, FieldRange::Between(0, 1000));
}

void ColorOverLifetime::Describe(StructBuilder<ColorOverLifetime>& b) {
    b.Field("enabled", &ColorOverLifetime::enabled)
        .Field("start", &ColorOverLifetime::start)
        .Field("end", &ColorOverLifetime::end);
}

void SizeOverLifetime::Describe(StructBuilder<SizeOverLifetime>& b) {
    b.Field("enabled", &SizeOverLifetime::enabled)
        .Field("start", &SizeOverLifetime::start)
        .Field("end", &SizeOverLifetime::end);
}

SNAPFIT_REGISTER(ParticleSystem, void) {
    t.Field("duration", &ParticleSystem::duration, FieldRange::Between(0.01, 3600))
        .Field("looping", &ParticleSystem::looping)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("startLifetime", &ParticleSystem::startLifetime, FieldRange::Between(0, 3600))
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize, FieldRange::Between(0, 1000))
        .Field("startColor", &ParticleSystem::startColor)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("maxParticles", &ParticleSystem::maxParticles,
               FieldRange::Between(0, ParticleSystem::MAX_PARTICLES))
        .Field("rateOverTime", &ParticleSystem::rateOverTime,
               FieldRange::Between(0, ParticleSystem::MAX_RATE))
        .Field("bursts", &ParticleSystem::bursts)
        .Field("shape", &ParticleSystem::shape)
        .Field("coneAngle", &ParticleSystem::coneAngle, FieldRange::Between(0, 90))
        .Field("radius", &ParticleSystem::radius, FieldRange::Between(0, 1000))
        .Field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
        .Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
        .Field("renderMode", &ParticleSystem::renderMode)
        .Field("lengthScale", &ParticleSystem::lengthScale, FieldRange::Between(0, 100))
        .Field("speedScale", &ParticleSystem::speedScale, FieldRange::Between(0, 10))
        .Field("onDeath", &ParticleSystem::onDeath)
        .Field("simulationSpace", &ParticleSystem::simulationSpace)
        .Field("flash", &ParticleSystem::flash)
        .Method("Play", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Play))
        .Method("Stop", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Stop))
        .Method("Clear", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Clear))
        .Check(&CheckSystem)
        .CheckInFile(&CheckDeathChain);
}

std::vector<ParticleSystem*> ParticleSystem::Systems(bool withChildren) const {
    if (withChildren) return GetGameObject()->GetComponentsInChildren<ParticleSystem>();
    // The cast lets the const IsAlive share this list with the calls that change systems; IsAlive
    // reads the entries back as const.
    return {const_cast<ParticleSystem*>(this)};
}

void ParticleSystem::Play(bool withChildren) {
    for (ParticleSystem* s : Systems(withChildren)) {
        if (!s->IsActiveAndEnabled() || s->playing_ || (s->flash && ReducedMotion::On())) continue;
        s->playing_ = true;
        s->time_ = 0;
    }
}

void ParticleSystem::Stop(bool withChildren) {
    // The clock and the particles are left alone. Advance goes on ageing the particles, and a
    // later Play starts again from time 0 beside those still alive.
    for (ParticleSystem* s : Systems(withChildren)) s->playing_ = false;
}

void ParticleSystem::Clear(bool withChildren) {
    for (ParticleSystem* s : Systems(withChildren)) s->particles_.clear();
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    for (const ParticleSystem* s : Systems(withChildren))
        if (s->IsEmitting() || !s->particles_.empty()) return true;
    return false;
}

void ParticleSystem::OnEnable() {
    // The pose is needed before the first advance, because another system's deaths may spawn
    // particles here earlier in the frame and placing them in Local space reads it.
    framePosition_ = GetTransform()->Position();
    frameRotation_ = GetTransform()->Rotation();
    if (World* world = GetGameObject()->GetWorld())
        AnimateStep::Of(*world).Add(AnimateStep::Stage::Particles, *this, &AdvanceMember);
    // Without children, as a child system has its own playOnAwake to follow.
    if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
    if (World* world = GetGameObject()->GetWorld())
        if (AnimateStep* step = AnimateStep::Find(*world)) step->Remove(AnimateStep::Stage::Particles, *this);
    playing_ = false;
    time_ = 0;
    particles_.clear();
    // With the movement forgotten, a system enabled again somewhere else does not smear its first
    // particles across the gap.
    advancedSinceEnable_ = false;
    frameMove_ = glm::vec3(0.0f);
    frameTime_ = 0;
}

// A plain function the animation step can store and call. The cast holds because OnEnable
// registers it together with a ParticleSystem.
void ParticleSystem::AdvanceMember(Component& self, float dt) {
    static_cast<ParticleSystem&>(self).Advance(dt);
}

void ParticleSystem::Advance(float dt) {
    // Set before the test on dt, so a frame with no time in it still counts as advanced.
    advancedFrame_ = Time::FrameCount();
    if (!(dt > 0)) return;
    const glm::vec3 here = GetTransform()->Position();
    frameMove_ = advancedSinceEnable_ ? here - framePosition_ : glm::vec3(0.0f);
    frameTime_ = dt;
    framePosition_ = here;
    frameRotation_ = GetTransform()->Rotation();
    advancedSinceEnable_ = true;
    for (Particle& p : particles_) p.age += dt;
    // Must come after ageing and before the erase: it finds the dead by the same age test that
    // removes them, so a death is handed on once.
    if (!onDeath.empty()) EmitDeaths(dt);
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    // New particles are spawned after this loop, already carrying their age at the frame's end, so
    // they are neither aged nor placed twice.
    for (Particle& p : particles_) Integrate(p);

    // Cycle by cycle, so a frame longer than a cycle still fires every burst of each. A
    // duration set from code to 0 would never end a cycle: nothing is emitted then.
    float remaining = duration > 0 ? dt : 0;
    // With a looping duration of 1, time 0.9 and dt 0.3, the first pass emits 0.9 to 1 with 0.2
    // left over, and the second emits 0 to 0.2 of the next cycle.
    while (remaining > 0 && IsEmitting()) {
        // The duration may have been shortened below the time reached.
        const float from = std::min(time_, duration);
        if (from + remaining < duration) {
            time_ = from + remaining;
            EmitSpan(from, time_, false, 0);
            break;
        }
        remaining -= duration - from;
        // Rounding can leave a tiny negative rest, which would make new particles slightly too
        // young.
        if (remaining < 0) remaining = 0;
        EmitSpan(from, duration, true, remaining);
        time_ = looping ? 0 : duration;
    }
    // A one-shot counts as playing until its last particle is gone, so a Play before then is
    // ignored.
    if (playing_ && !looping && time_ >= duration && particles_.empty()) playing_ = false;
}

void ParticleSystem::EmitSpan(float from, float to, bool throughEnd, float untilStepEnd) {
    for (const ParticleBurst& b : bursts) {
        const bool inside =
            (b.time >= from && b.time < to) || (throughEnd && b.time == duration && from <= b.time);
        if (!inside) continue;
        // No more are tried than could live at once: a burst set huge from code ends at once.
        const int count =
            std::min(BurstCount(b.count), std::max(0, maxParticles - static_cast<int>(particles_.size())));
        for (int i = 0; i < count; ++i) Spawn(to - b.time + untilStepEnd);
    }
    const double rate =
        static_cast<double>(rateOverTime) * (ReducedMotion::On() ? ReducedMotion::PARTICLE_SHARE : 1.0f);
    if (rate > 0) {
        // Counted from the cycle's clock rather than accumulated, so the total over a cycle
        // is exact whatever the frame times.
        const double first = std::floor(rate * from);
        const double last = std::floor(rate * to);
        // At most as many as there is room for, the youngest (the ones that live longest):
        // a rate set huge from code still does bounded work.
        const double room = std::max(0, maxParticles - static_cast<int>(particles_.size()));
        for (double k = std::max(first + 1, last - room + 1); k <= last; ++k) {
            if (static_cast<int>(particles_.size()) >= maxParticles) break;
            const float at = static_cast<float>(k / rate);
            Spawn(std::max(0.0f, to - at) + untilStepEnd);
        }
    }
}

void ParticleSystem::EmitDeaths(float dt) {
    for (const DeathEmitter& e : onDeath) {
        ParticleSystem* target = e.system.Get();
        // Set from code to this system, it would grow the list being walked.
        if (target == nullptr || target == this || e.count <= 0 || !target->IsActiveAndEnabled()) continue;
        // A target that has not advanced yet this frame will age what it gets by the whole
        // frame: hand it over that much younger, so each lands as old as the time since its death.
        const float ahead = target->advancedFrame_ == Time::FrameCount() ? 0.0f : dt;
        for (const Particle& p : particles_) {
            if (p.age < p.lifetime) continue;
            const int room = target->maxParticles - target->ParticleCount();
            // The target is full, so the remaining deaths have nothing to give it; the next
            // emitter may still have room.
            if (room <= 0) break;
            // Taken at the lifetime rather than the current age, which may already lie past the
            // point of death.
            const glm::vec3 at = PositionAt(p, p.lifetime);
            for (int i = 0, n = std::min(e.count, room); i < n; ++i)
                target->Spawn(p.age - p.lifetime - ahead, &at);
        }
    }
}

void ParticleSystem::Spawn(float age, const glm::vec3* at) {
    const float pace = ReducedMotion::On() ? ReducedMotion::PARTICLE_PACE : 1.0f;
    const float lifetime = startLifetime / pace;
    if (static_cast<int>(particles_.size()) >= maxParticles || age >= lifetime) return;
    glm::vec3 localPosition(0.0f);
    glm::vec3 localDirection(0.0f, 0.0f, 1.0f);
    switch (shape) {
    case ParticleShape::Forward:
        break;
    case ParticleShape::Cone: {
        // Uniform over the cap of directions within the angle, and over the disc.
        const float cosMax = std::cos(coneAngle * PI / 180.0f);
        const float cosTheta = 1.0f - Random::Value() * (1.0f - cosMax);
        const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        const float phi = 2.0f * PI * Random::Value();
        localDirection = {sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
        const float r = radius * std::sqrt(Random::Value());
        const float psi = 2.0f * PI * Random::Value();
        localPosition = {r * std::cos(psi), r * std::sin(psi), 0.0f};
        break;
    }
    case ParticleShape::Sphere: {
        const glm::vec3 p = Random::InsideUnitSphere();
        const float length = glm::length(p);
        if (length > 1e-6f) localDirection = p / length;
        localPosition = p * radius;
        break;
    }
    }
    const Transform* t = GetTransform();
    Particle p;
    p.startPosition = t->TransformPoint(localPosition);
    p.startVelocity = glm::normalize(t->Rotation() * localDirection) * startSpeed;
    if (at != nullptr)
        p.startPosition += *at - t->Position();
    else if (frameTime_ > 0 && simulationSpace == ParticleSpace::World)
        p.startPosition -= frameMove_ * std::min(1.0f, age / frameTime_);
    if (simulationSpace == ParticleSpace::Local) {
        const glm::quat toLocal = glm::inverse(t->Rotation());
        p.startPosition = toLocal * (p.startPosition - t->Position());
        p.startVelocity = toLocal * p.startVelocity;
    }
    p.lifetime = lifetime;
    p.pace = pace;
    p.age = age;
    Integrate(p);
    particles_.push_back(p);
}

// In Local space the pull is turned into the object's frame, and PositionAt turns it back, so
// particles fall down world y however the object is tilted.
glm::vec3 ParticleSystem::Gravity() const {
    const glm::vec3 down(0.0f, -GRAVITY * gravityModifier, 0.0f);
    if (simulationSpace == ParticleSpace::World) return down;
    return glm::inverse(frameRotation_) * down;
}

glm::vec3 ParticleSystem::PositionAt(const Particle& p, float age) const {
    // The path's own clock: a slower particle runs the same path.
    const float run = age * p.pace;
    const glm::vec3 at = p.startPosition + p.startVelocity * run + 0.5f * Gravity() * run * run;
    if (simulationSpace == ParticleSpace::World) return at;
    return framePosition_ + frameRotation_ * at;
}

void ParticleSystem::Integrate(Particle& p) const {
    p.position = PositionAt(p, p.age);
    const glm::vec3 velocity = (p.startVelocity + Gravity() * (p.age * p.pace)) * p.pace;
    p.velocity = simulationSpace == ParticleSpace::World ? velocity : frameRotation_ * velocity;
    const float life = p.lifetime > 0 ? p.age / p.lifetime : 1.0f;
    p.size =
        startSize * (sizeOverLifetime.enabled
                         ? sizeOverLifetime.start + (sizeOverLifetime.end - sizeOverLifetime.start) * life
                         : 1.0f);
    p.color = colorOverLifetime.enabled
                  ? Times(startColor, Mix(colorOverLifetime.start, colorOverLifetime.end, life))
                  : startColor;
}

// Builds the outline from a head, a tail and two perpendicular axes. A billboard keeps the length
// equal to the width, so head and tail coincide and the result is a square.
ParticleOutline ParticleSystem::Outline(const Particle& p, const glm::vec3& right,
                                        const glm::vec3& up) const {
    const float width = p.size;
    glm::vec3 along = up, side = right;
    float length = width;
    if (renderMode == ParticleRenderMode::Stretched) {
        // The velocity as seen on screen: its part in the view's plane.
        const glm::vec2 seen(glm::dot(p.velocity, right), glm::dot(p.velocity, up));
        const float speed = glm::length(seen);
        // When it hardly moves across the screen, or moves straight along the view, there is no
        // direction to follow and the upright axes stay.
        if (speed > 1e-6f) {
            const glm::vec2 d = seen / speed;
            along = right * d.x + up * d.y;
            // A right angle to the travel with the handedness of the defaults: moving straight up
            // gives side equal to right, so left and right corners do not swap.
            side = right * d.y - up * d.x;
        }
        // A streak spans no more of its path than it has travelled: none reaches back behind
        // the point it was emitted from.
        length = std::max(width, width * lengthScale + speed * std::min(speedScale, std::max(p.age, 0.0f)));
    }
    // The head's round end is centred on the particle; the rest trails behind it.
    const float half = width * 0.5f;
    // The tail lies length - width behind the head, and half a width is added beyond both, so the
    // whole spans the length. Width 0.2, lengthScale 1, speed 10, speedScale 0.05 and age 0.02
    // give 0.2 + 10 * 0.02 = 0.4, with the tail 0.2 behind.
    const glm::vec3 head = p.position, tail = p.position - along * (length - width);
    const std::array<glm::vec3, 4> rows{head + along * half, head, tail, tail - along * half};
    ParticleOutline out;
    for (size_t r = 0; r < rows.size(); ++r) {
        // The left corner comes first in a row; the order must match the triangles in INDICES.
        out.corners[2 * r] = rows[r] - side * half;
        out.corners[2 * r + 1] = rows[r] + side * half;
    }
    return out;
}

} // namespace engine
