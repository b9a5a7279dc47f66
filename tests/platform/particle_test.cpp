/*
 * Steps particle systems through time and checks their emission, lifetimes, motion, looks, loading
 * and heap use. Make builds a system while its object is inactive, applies quiet defaults and then
 * the test's own settings, and switches it on. A test calls Play, advances with Frames(count,
 * step), and compares counts, ages and positions with values worked out by formula. Many checks
 * repeat at very different frame steps, since the results must depend on elapsed time and not on
 * how it is cut into frames. Cases run in a loop switch their system off at the end, which clears
 * it before the next one.
 */
#include "platform/assets/asset_store.h"
#include "platform/fx/particle_system.h"
#include "platform/time/random.h"
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <dlfcn.h>
#include <functional>
#include <glm/geometric.hpp>

using namespace engine;

namespace {

// A binary fraction, so emission times add up exactly and land on frames.
constexpr float DT = 1.0f / 64;

/// A system that fires a few particles and never moves them, unless a test says otherwise.
void Silence(ParticleSystem& s) {
    // Keeps the switching on in Make from starting the system, so each test chooses its own moment
    // to call Play.
    s.playOnAwake = false;
    s.looping = false;
    s.duration = 1;
    s.rateOverTime = 0;
    s.startSpeed = 0;
    // Longer than the tests that keep this value run for, so no particle dies unless a test sets a
    // shorter life.
    s.startLifetime = 10;
    s.shape = ParticleShape::Forward;
}

class ParticleTest : public testkit::Headless {
protected:
    /// Configured before it is enabled, as a loaded one is.
    ParticleSystem* Make(const std::function<void(ParticleSystem&)>& configure, Transform* parent = nullptr) {
        GameObject* go = GameObject::Create("fx", parent);
        // Inactive while it is set up, so the component's creation hooks wait for SetActive(true)
        // and then see the final settings.
        go->SetActive(false);
        auto* s = go->AddComponent<ParticleSystem>();
        // Comes before configure, so that the test's settings win over the quiet defaults.
        Silence(*s);
        configure(*s);
        go->SetActive(true);
        return s;
    }

    static std::vector<float> Ages(const ParticleSystem& s) {
        std::vector<float> ages;
        for (const Particle& p : s.Particles()) ages.push_back(p.age);
        // Sorted, so that comparisons do not depend on the order in which the system stores its
        // particles.
        std::sort(ages.begin(), ages.end());
        return ages;
    }
};

TEST_F(ParticleTest, BurstsFireAtTheirTimesWhateverTheFrameStep) {
    for (float dt : {DT, 0.3f, 1.5f}) {
        SCOPED_TRACE(dt);
        ParticleSystem* s = Make([](ParticleSystem& p) { p.bursts = {{0, 5}, {0.5f, 3}, {1, 2}}; });
        s->Play();
        // Enough frames to reach the last burst at 1 s: 64 of 1/64 s, 4 of 0.3 s (1.2 s in all) or
        // a single one of 1.5 s.
        const int frames = static_cast<int>(std::ceil(1.0f / dt));
        Frames(frames, dt);
        EXPECT_EQ(s->ParticleCount(), 10);
        // Each is as old as the time since its burst: emission within a frame pre-ages.
        const float end = static_cast<float>(frames) * dt;
        // Youngest first, to match the sorted ages. With steps of 0.3 s the end is 1.2 s, which
        // gives 0.2 twice, 0.7 three times and 1.2 five times.
        std::vector<float> want = {end - 1, end - 1, end - 0.5f, end - 0.5f, end - 0.5f};
        want.insert(want.end(), 5, end);
        const auto ages = Ages(*s);
        for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(ages[i], want[i], 1e-5f) << i;
        Frames(3, dt);
        EXPECT_EQ(s->ParticleCount(), 10) << "a one-shot cycle fires each burst once";
        // Switches this round's system off, so it does not run along with the next one.
        s->GetGameObject()->SetActive(false);
    }
}

TEST_F(ParticleTest, BurstCountsFrameByFrame) {
    ParticleSystem* s = Make([](ParticleSystem& p) { p.bursts = {{0, 5}, {0.5f, 3}, {1, 2}}; });
    s->Play();
    struct Row {
        int frame;
        int count;
    };
    int done = 0;
    // Frame n covers the time from (n-1)/64 to n/64 s. The burst at 0.5 s lies on the border and
    // belongs to the frame that starts there, so 32 frames still show 5 particles and 33 show 8.
    // The burst at 1 s lies on the end of the cycle and fires in frame 64, because no later frame
    // belongs to that cycle.
    for (Row r : {Row{1, 5}, Row{32, 5}, Row{33, 8}, Row{63, 8}, Row{64, 10}, Row{100, 10}}) {
        // The rows count frames from the start, so only the difference to the previous row is
        // stepped.
        Frames(r.frame - done, DT);
        done = r.frame;
        EXPECT_EQ(s->ParticleCount(), r.count) << "frame " << r.frame;
    }
}

TEST_F(ParticleTest, RateEmitsItsCountOverACycleWhateverTheFrameStep) {
    for (float dt : {1.0f / 60, DT, 0.35f, 1.0f}) {
        SCOPED_TRACE(dt);
        ParticleSystem* s = Make([](ParticleSystem& p) { p.rateOverTime = 10; });
        s->Play();
        // Two frames beyond the 1 s cycle, so a particle emitted after its end would push the
        // count past 10.
        Frames(static_cast<int>(std::ceil(1.0f / dt)) + 2, dt);
        EXPECT_EQ(s->ParticleCount(), 10);
        s->GetGameObject()->SetActive(false);
    }
}

TEST_F(ParticleTest, SystemDiesWithItsLastParticle) {
    for (float dt : {DT, 0.5f}) {
        SCOPED_TRACE(dt);
        ParticleSystem* s = Make([](ParticleSystem& p) {
            p.duration = 0.25f;
            p.bursts = {{0, 4}};
            p.startLifetime = 0.5f;
        });
        s->Play();
        // One frame short of 0.5 s: 31 frames at 1/64 s. At a step of 0.5 s this gives zero
        // frames, so the checks in between are skipped and the whole life passes in the one frame
        // below.
        Frames(static_cast<int>(0.5f / dt) - 1, dt);
        if (dt < 0.5f) {
            EXPECT_EQ(s->ParticleCount(), 4);
            EXPECT_FALSE(s->IsEmitting()) << "the cycle is over";
            EXPECT_TRUE(s->IsPlaying()) << "until the last particle dies";
            EXPECT_TRUE(s->IsAlive());
        }
        // Brings the time to exactly 0.5 s, so a particle is dead once its age equals its
        // lifetime.
        Frames(1, dt);
        EXPECT_EQ(s->ParticleCount(), 0);
        EXPECT_FALSE(s->IsAlive());
        EXPECT_FALSE(s->IsPlaying());
        s->GetGameObject()->SetActive(false);
    }
}

TEST_F(ParticleTest, LoopingSystemStaysAliveAndFiresEachCycle) {
    ParticleSystem* s = Make([](ParticleSystem& p) {
        p.looping = true;
        p.duration = 0.5f;
        p.bursts = {{0, 2}};
        p.startLifetime = 0.75f;
    });
    s->Play();
    // The bursts come at 0, 0.5, 1 and 1.5 s, so at 2 s they would be 2, 1.5, 1 and 0.5 s old.
    // With a lifetime of 0.75 s only the last is left. The burst due at 2 s itself belongs to the
    // next frame.
    Frames(1, 2.0f); // four cycles in one frame: only the last cycle's burst is still alive
    EXPECT_EQ(Ages(*s), (std::vector<float>{0.5f, 0.5f}));
    // The bursts at 2 and 2.5 s fire in this second. At 3 s the first is past its lifetime and the
    // second is 0.5 s old.
    Frames(64, DT); // two more cycles: the first one's burst has died
    EXPECT_TRUE(s->IsAlive());
    EXPECT_EQ(Ages(*s), (std::vector<float>{0.5f, 0.5f}));
}

TEST_F(ParticleTest, StopEndsEmissionAndClearEndsParticles) {
    auto make = [this] {
        return Make([](ParticleSystem& p) {
            p.looping = true;
            p.duration = 5;
            p.rateOverTime = 16;
            p.startLifetime = 1;
        });
    };
    ParticleSystem* stopped = make();
    ParticleSystem* cleared = make();
    stopped->Play();
    cleared->Play();
    // One second at 16 a second, just as long as a particle lives, so the count reaches its steady
    // 16.
    Frames(64, DT);
    ASSERT_EQ(stopped->ParticleCount(), 16);

    // The two calls are opposites: Stop ends emission and keeps the particles, Clear removes the
    // particles and lets emission go on.
    stopped->Stop();
    cleared->Clear();
    EXPECT_FALSE(stopped->IsPlaying());
    EXPECT_TRUE(stopped->IsAlive()) << "its particles live on";
    EXPECT_EQ(cleared->ParticleCount(), 0);
    EXPECT_TRUE(cleared->IsPlaying());
    EXPECT_TRUE(cleared->IsAlive()) << "it goes on emitting";

    // A quarter of a second, which is worth 16 x 0.25 = 4 particles: four deaths in the one
    // system, four births in the other.
    Frames(16, DT);
    EXPECT_EQ(stopped->ParticleCount(), 12) << "the four oldest died, none came";
    EXPECT_EQ(cleared->ParticleCount(), 4);
    // Completes one second since Stop, so even the youngest particle has outlived its lifetime.
    Frames(48, DT);
    EXPECT_EQ(stopped->ParticleCount(), 0);
    EXPECT_FALSE(stopped->IsAlive());

    stopped->Play();
    Frames(16, DT);
    EXPECT_EQ(stopped->ParticleCount(), 4) << "played again, from the start of a cycle";
}

TEST_F(ParticleTest, ChildSystemsAreReachedAndCounted) {
    auto oneShot = [](float lifetime) {
        // Captures the lifetime by value, because the returned function runs after the outer call
        // has ended.
        return [lifetime](ParticleSystem& p) {
            p.duration = 0.25f;
            p.bursts = {{0, 1}};
            p.startLifetime = lifetime;
        };
    };
    ParticleSystem* parent = Make(oneShot(0.25f));
    ParticleSystem* child = Make(oneShot(1), parent->GetTransform());
    ParticleSystem* grandchild = Make(oneShot(2), child->GetTransform());

    // False limits the call to this system, and the same holds for Clear, Stop and IsAlive below.
    parent->Play(false);
    Frames(1, DT);
    EXPECT_TRUE(parent->IsPlaying());
    EXPECT_FALSE(child->IsPlaying());
    // Empties and stops the parent, so that the Play below starts all three systems at the same
    // moment.
    parent->Clear(false);
    parent->Stop(false);

    parent->Play(); // with children
    EXPECT_TRUE(grandchild->IsPlaying());
    struct Row {
        int frames;
        bool self, all;
    };
    int done = 0;
    // The lives are 0.25 s, 1 s and 2 s down the chain, and the frame counts run from the Play
    // above. The parent is alive with its children until the grandchild's particle ends at 2 s.
    for (Row r : {Row{32, false, true},      // 0.5 s: the parent's particle is gone
                  Row{64, false, true},      // 1 s: the child's too; the grandchild's lives
                  Row{128, false, false}}) { // 2 s: all gone
        Frames(r.frames - done, DT);
        done = r.frames;
        EXPECT_EQ(parent->IsAlive(false), r.self) << r.frames;
        EXPECT_EQ(parent->IsAlive(true), r.all) << r.frames;
    }

    parent->Play();
    Frames(1, DT);
    // Clear leaves the systems playing, so Stop is still needed before nothing counts as alive.
    parent->Clear(); // every depth
    EXPECT_EQ(grandchild->ParticleCount(), 0);
    parent->Stop();
    EXPECT_FALSE(parent->IsAlive(true));

    parent->Play();
    // Switched off after Play, while its particle would have lived for 2 s. The disabling itself
    // removes that particle.
    grandchild->GetGameObject()->SetActive(false);
    Frames(64, DT); // the child's particle has died, the grandchild's would still live
    EXPECT_FALSE(parent->IsAlive(true)) << "an inactive child is cleared and not counted";
    EXPECT_EQ(grandchild->ParticleCount(), 0);
}

TEST_F(ParticleTest, StartDirectionFollowsTheShape) {
    // Forward along the object's rotated forward axis, exactly.
    ParticleSystem* forward = Make([](ParticleSystem& p) {
        p.bursts = {{0, 1}};
        p.startSpeed = 3;
    });
    // Placed and turned before Play, so the burst at time 0 already starts from this position and
    // direction.
    forward->GetTransform()->SetPosition({1, 2, 3});
    forward->GetTransform()->SetEulerAngles({0, 90, 0}); // forward is now +x
    forward->Play();
    Frames(32, DT);
    ASSERT_EQ(forward->ParticleCount(), 1);
    const Particle& p = forward->Particles()[0];
    // Half a second at speed 3 is 1.5 along +x, which takes x from 1 to 2.5.
    EXPECT_NEAR(glm::distance(p.position, glm::vec3(2.5f, 2, 3)), 0, 1e-4f);
    EXPECT_NEAR(glm::distance(p.velocity, glm::vec3(3, 0, 0)), 0, 1e-4f);

    struct Row {
        ParticleShape shape;
        std::function<void(const Particle&, const glm::vec3& origin, const glm::vec3& forward)> check;
    };
    for (const Row& r :
         {Row{ParticleShape::Cone,
              [](const Particle&q, const glm::vec3&origin, const glm::vec3&fwd) {
                  const glm::vec3 offset = q.startPosition - origin;
                  EXPECT_LE(glm::length(offset), 0.5f + 1e-4f) << "within the disc";
                  EXPECT_NEAR(glm::dot(offset, fwd), 0, 1e-4f) << "on the disc's plane";
                  // The cosine falls as the angle grows, so an angle of at most 30 degrees means a
                  // dot product of at least cos 30.
                  EXPECT_GE(glm::dot(glm::normalize(q.startVelocity), fwd),
                            std::cos(glm::radians(30.0f)) - 1e-4f);
              }},
          Row{ParticleShape::Sphere, [](const Particle&q, const glm::vec3&origin, const glm::vec3&) {
                  const glm::vec3 offset = q.startPosition - origin;
                  EXPECT_LE(glm::length(offset), 0.5f + 1e-4f) << "inside the sphere";
                  EXPECT_NEAR(glm::dot(glm::normalize(offset), glm::normalize(q.startVelocity)), 1, 1e-3f)
                      << "straight away from the centre";
              }}}) {
        ParticleSystem* s = Make([&](ParticleSystem& q) {
            q.shape = r.shape;
            q.coneAngle = 30;
            q.radius = 0.5f;
            q.startSpeed = 1;
            // Many particles, so that the spread check below has a wide sample of random
            // directions.
            q.bursts = {{0, 300}};
            // Raised to the size of the burst, so that the cap cannot cut it short.
            q.maxParticles = 300;
        });
        s->GetTransform()->SetPosition({-4, 0, 2});
        s->GetTransform()->SetEulerAngles({30, 0, 0});
        s->Play();
        Frames(1, DT);
        ASSERT_EQ(s->ParticleCount(), 300);
        const glm::vec3 fwd = s->GetTransform()->Forward();
        float widest = 0;
        for (const Particle& q : s->Particles()) {
            r.check(q, s->GetTransform()->Position(), fwd);
            // Rounding can push the dot product of two unit vectors slightly past 1, where acos
            // gives NaN, hence the clamp.
            widest = std::max(
                widest, std::acos(std::clamp(glm::dot(glm::normalize(q.startVelocity), fwd), -1.0f, 1.0f)));
        }
        // The cone check alone would also pass if every particle flew straight ahead. This one
        // needs at least one that leaves the axis by more than 20 degrees.
        EXPECT_GT(widest, glm::radians(20.0f)) << "directions spread, not all along forward";
        s->GetGameObject()->SetActive(false);
    }
}

TEST_F(ParticleTest, GravityPullsParticlesDownWorldY) {
    for (float dt : {1.0f / 60, 0.5f}) {
        SCOPED_TRACE(dt);
        ParticleSystem* s = Make([](ParticleSystem& p) {
            p.bursts = {{0, 1}};
            p.startSpeed = 2;
            p.gravityModifier = 0.5f;
        });
        s->Play();
        // Rounded to the nearest whole number, because 1 / (1/60) in floats may come out just
        // under 60 and a plain cast would then lose a frame.
        Frames(static_cast<int>(std::lround(1.0f / dt)), dt);
        ASSERT_EQ(s->ParticleCount(), 1);
        const Particle& p = s->Particles()[0];
        const float t = p.age;
        EXPECT_NEAR(t, 1, 1e-4f);
        const float g = ParticleSystem::GRAVITY * 0.5f;
        // The exact path: a fall of half g t squared and 2 units a second along z. Two frames of
        // 0.5 s must match it as closely as 60 short ones, which adding up velocity once per frame
        // would not achieve.
        EXPECT_NEAR(glm::distance(p.position, glm::vec3(0, -0.5f * g * t * t, 2 * t)), 0, 1e-4f);
        EXPECT_NEAR(p.velocity.y, -g * t, 1e-4f);
        s->GetGameObject()->SetActive(false);
    }
}

TEST_F(ParticleTest, WithReducedMotionAShareFliesTheSamePathsSlowlyAndFlashesStayOut) {
    // A burst and a stream thrown up and pulled down: each particle's path is the one it
    // would take anyway, run at a slower pace, and it lives until the end of that path.
    const auto configure = [](ParticleSystem& p) {
        p.bursts = {{0, 9}};
        p.rateOverTime = 40;
        p.startSpeed = 3;
        p.startLifetime = 0.6f;
        p.gravityModifier = 0.4f;
    };
    const auto firstPath = [&](float after) {
        // The same seed before each run, so that the runs compared draw the same random numbers.
        Random::Seed(7);
        ParticleSystem* s = Make(configure);
        s->Play();
        // The whole time passes in a single frame, so the position and the count do not depend on
        // a frame step.
        Frames(1, after);
        const glm::vec3 at = s->Particles().front().position;
        const int count = s->ParticleCount();
        s->GetGameObject()->SetActive(false);
        return std::pair{at, count};
    };
    const auto [normalAt, normalCount] = firstPath(0.25f);
    int reducedCount = 0;
    {
        // Reduced motion is meant to hold for this block only. The flash after it has to play
        // again.
        testkit::ReducedMotionOn reduced;
        // At the slower pace a particle needs 0.25 s / pace to get as far as it does in 0.25 s at
        // full motion.
        const auto [at, count] = firstPath(0.25f / ReducedMotion::PARTICLE_PACE);
        EXPECT_NEAR(glm::distance(at, normalAt), 0, 1e-4f) << "the same point of the same path, later";
        reducedCount = count;
        // The end of the path comes at 0.6 s / pace: the slower particle lives that much longer.
        Random::Seed(7);
        ParticleSystem* s = Make(configure);
        s->Play();
        // Stops 0.01 s before the slowed path ends, so the burst's particles must still be there.
        Frames(1, 0.6f / ReducedMotion::PARTICLE_PACE - 0.01f);
        ASSERT_GT(s->ParticleCount(), 0);
        EXPECT_GT(Ages(*s).back(), 0.6f) << "the burst's particles outlive their 0.6 s";
        s->GetGameObject()->SetActive(false);
        ParticleSystem* flash = Make([&](ParticleSystem& p) {
            configure(p);
            p.flash = true;
        });
        flash->Play();
        Frames(2, DT);
        // Play on a flash has no effect here: the system neither counts as playing nor emits.
        EXPECT_FALSE(flash->IsPlaying());
        EXPECT_EQ(flash->ParticleCount(), 0);
        flash->GetGameObject()->SetActive(false);
    }
    // 9 + 10 in a quarter second at full motion; half the burst and half the rate, over the
    // longer time the same stretch of path takes.
    EXPECT_EQ(normalCount, 9 + 10);
    // Half of 9 is 4.5 and 5 is expected, so the share of a burst is rounded up. The stream's part
    // is cut to a whole number.
    EXPECT_EQ(reducedCount, 5 + static_cast<int>(40 * ReducedMotion::PARTICLE_SHARE * 0.25f /
                                                 ReducedMotion::PARTICLE_PACE));
    // Without reduced motion a flash plays like any other system.
    ParticleSystem* flash = Make([&](ParticleSystem& p) {
        configure(p);
        p.flash = true;
    });
    flash->Play();
    Frames(1, DT);
    EXPECT_GT(flash->ParticleCount(), 0);
}

TEST_F(ParticleTest, SameSeedSameParticles) {
    ParticleSystem* s = Make([](ParticleSystem& p) {
        p.shape = ParticleShape::Sphere;
        p.radius = 1;
        p.rateOverTime = 50;
        p.startSpeed = 1;
    });
    auto run = [&](uint64_t seed) {
        // Switching off clears the particles of the previous run, so each run starts empty.
        s->GetGameObject()->SetActive(false);
        s->GetGameObject()->SetActive(true);
        // Seeded directly before Play, so that nothing drawn earlier shifts the sequence.
        Random::Seed(seed);
        s->Play();
        Frames(30, DT);
        std::vector<glm::vec3> out;
        for (const Particle& p : s->Particles()) out.push_back(p.position);
        return out;
    };
    const auto first = run(42);
    // Two empty lists would be equal as well, so the comparison below means something only if
    // particles exist.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(run(42), first);
    // Shows that the seed matters at all. Positions that ignored it would pass the check before
    // this one.
    EXPECT_NE(run(43), first);
}

TEST_F(ParticleTest, ColourAndSizeOverLifeAndTheParticleCap) {
    ParticleSystem* s = Make([](ParticleSystem& p) {
        p.bursts = {{0, 10}};
        p.maxParticles = 4;
        p.startLifetime = 1;
        p.startSize = 3;
        p.startColor = {0.5f, 1, 1, 1};
        // In order: enabled, the value at birth, the value at death. The size setting below has
        // the same layout.
        p.colorOverLifetime = {true, {1, 1, 1, 1}, {1, 0, 0, 0}};
        p.sizeOverLifetime = {true, 2, 0};
    });
    s->Play();
    Frames(32, DT);
    ASSERT_EQ(s->ParticleCount(), 4) << "the cap holds the burst back";
    const Particle& p = s->Particles()[0];
    // At 0.5 s of a 1 s life the size factor is halfway from 2 to 0, so 1, and 3 x 1 = 3.
    EXPECT_FLOAT_EQ(p.size, 3.0f);
    // Halfway through, the gradient is (1, 0.5, 0.5, 0.5). Multiplied by the start colour (0.5, 1,
    // 1, 1) it gives 0.5 in all four channels.
    EXPECT_EQ(p.color, (Color{0.5f, 0.5f, 0.5f, 0.5f}));
}

TEST_F(ParticleTest, LoadedSystemPlaysOnAwakeAndDisablingClearsIt) {
    UseTempAssets();
    WriteFile("scenes/s.json", R"({ "objects": [
      { "id": "fx", "name": "Shot", "position": [0, 1, 0],
        "components": [ { "type": "ParticleSystem", "looping": false, "duration": 1, "rateOverTime": 0,
                          "bursts": [ { "time": 0, "count": 6 } ], "startLifetime": 2, "startColor": "#ff0000",
                          "shape": "Sphere", "radius": 0.2, "sizeOverLifetime": { "enabled": true, "end": 0 } } ] } ] })");
    ASSERT_TRUE(world->LoadScene("scenes/s.json")) << world->LastLoadError();
    auto* s = world->FindObjectOfType<ParticleSystem>();
    ASSERT_NE(s, nullptr);
    // Nobody called Play. The file does not set playOnAwake, so the system's own default starts
    // it.
    EXPECT_TRUE(s->IsPlaying());
    Frames(1, DT);
    EXPECT_EQ(s->ParticleCount(), 6);
    // The file's colour has no alpha digits, which is read as fully opaque.
    EXPECT_EQ(s->Particles()[0].color, (Color{1, 0, 0, 1}));

    s->GetGameObject()->SetActive(false);
    EXPECT_EQ(s->ParticleCount(), 0);
    EXPECT_FALSE(s->IsAlive());
    s->GetGameObject()->SetActive(true);
    Frames(1, DT);
    EXPECT_EQ(s->ParticleCount(), 6) << "enabled again, it plays on awake again";

    // Stopped and emptied first, so that the six particles below can only come from the call by
    // name.
    s->Stop();
    s->Clear();
    EXPECT_EQ(s->GetGameObject()->SendMessage("Play"), 1) << "callable by name, from animation events";
    Frames(1, DT);
    EXPECT_EQ(s->ParticleCount(), 6);

    WriteFile("scenes/bad.json", R"({ "objects": [ { "id": "fx",
        "components": [ { "type": "ParticleSystem", "bursts": [ { "time": 9, "count": 1 } ] } ] } ] })");
    EXPECT_FALSE(world->LoadScene("scenes/bad.json"));
    // The error names the JSON path of the refused value, here the time of the first burst.
    EXPECT_NE(world->LastLoadError().find("/bursts/0/time"), std::string::npos) << world->LastLoadError();
}

struct OutlineShape {
    glm::vec3 along;  ///< Unit, tail to head.
    glm::vec3 side;   ///< Unit, left to right of the direction of travel.
    float length = 0; ///< End to end.
    float width = 0;
};

/// What a renderer would draw, read back from the corners: the first and last rows are the
/// ends, each row's two corners span the width.
OutlineShape OutlineOf(const ParticleOutline& o) {
    // The corners come in pairs, one pair to a row, from the head (0 and 1) to the tail (6 and 7).
    // The middle of a pair lies on the centre line.
    const glm::vec3 head = (o.corners[0] + o.corners[1]) * 0.5f, tail = (o.corners[6] + o.corners[7]) * 0.5f;
    OutlineShape s;
    s.length = glm::distance(head, tail);
    // A zero length would divide by zero, so the direction is then left as the zero vector. The
    // width below is treated the same way.
    s.along = s.length > 0 ? (head - tail) / s.length : glm::vec3(0.0f);
    s.width = glm::distance(o.corners[0], o.corners[1]);
    s.side = s.width > 0 ? (o.corners[1] - o.corners[0]) / s.width : glm::vec3(0.0f);
    return s;
}

TEST_F(ParticleTest, StretchedParticlesLieAlongTheirVelocityOnScreen) {
    // A viewer turned so that its screen axes are not the world's.
    const glm::vec3 right = glm::normalize(glm::vec3(1, 0, 1)), up(0, 1, 0);
    const glm::vec3 towards = glm::cross(right, up); // along the view, off the screen
    struct Row {
        ParticleRenderMode mode;
        glm::vec3 velocity;
        float age;
        float length;    // expected, for size 0.5, lengthScale 2, speedScale 0.1
        glm::vec3 along; // expected
        const char* why;
    };
    // The stretched length is size x lengthScale + on-screen speed x speedScale, so 0.5 x 2 + 4 x
    // 0.1 = 1.4. The speed part is capped by the distance flown so far: at an age of 0.05 s that
    // is 4 x 0.05 = 0.2, less than 0.4, hence 1.2.
    const Row rows[] = {
        {ParticleRenderMode::Billboard, right * 4.0f, 1, 0.5f, up,
         "a billboard is a square facing the viewer"},
        {ParticleRenderMode::Stretched, right * 4.0f, 1, 1.4f, right,
         "along its motion: width x 2 + 4 x 0.1"},
        {ParticleRenderMode::Stretched, -up * 3.0f + towards * 5.0f, 1, 1.3f, -up,
         "only the part of the velocity seen on screen counts"},
        {ParticleRenderMode::Stretched, towards * 5.0f, 1, 1.0f, up,
         "straight at the viewer: no direction on screen, the length scale alone"},
        {ParticleRenderMode::Stretched, right * 4.0f, 0.05f, 1.2f, right,
         "no longer than the path travelled since it was emitted"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ParticleSystem* s = Make([&](ParticleSystem& p) {
            p.renderMode = r.mode;
            p.lengthScale = 2;
            p.speedScale = 0.1f;
        });
        // Filled in by hand and never emitted. The system is not played and only supplies its
        // render settings.
        Particle p;
        p.position = {1, 2, 3};
        p.velocity = r.velocity;
        p.size = 0.5f;
        p.age = r.age;
        const ParticleOutline o = s->Outline(p, right, up);
        const OutlineShape shape = OutlineOf(o);
        EXPECT_NEAR(shape.length, r.length, 1e-4f);
        EXPECT_NEAR(shape.width, 0.5f, 1e-4f);
        EXPECT_NEAR(glm::distance(shape.along, r.along), 0, 1e-4f);
        EXPECT_NEAR(glm::dot(shape.side, shape.along), 0, 1e-4f) << "a rectangle, not a slant";
        // A perpendicular side alone could still tilt out of the screen, so it must also have no
        // part along the view.
        EXPECT_NEAR(glm::dot(shape.side, towards), 0, 1e-4f) << "flat on the screen";
        EXPECT_NEAR(glm::distance((o.corners[2] + o.corners[3]) * 0.5f, p.position), 0, 1e-4f)
            << "the head's round end is centred on the particle, the rest trails behind";
        // The round ends are squares of the width, so a disc picture keeps its shape there.
        EXPECT_NEAR(glm::distance(o.corners[0], o.corners[2]), 0.25f, 1e-4f);
        // A quarter is half the width of 0.5. For the billboard, as long as it is wide, the two
        // middle rows therefore meet at its centre.
        EXPECT_NEAR(glm::distance(o.corners[4], o.corners[6]), 0.25f, 1e-4f);
        s->GetGameObject()->SetActive(false);
    }
}

TEST_F(ParticleTest, DeathEmittersFireWhereAndWhenEachParticleDies) {
    // In either order of advance: the emitter of the deaths made before or after the dying system.
    for (bool targetFirst : {true, false}) {
        SCOPED_TRACE(targetFirst ? "target advances first" : "target advances last");
        // One silent system is made before the dying one and one after it. Each round uses one of
        // them as the target.
        ParticleSystem* early = Make([](ParticleSystem&) {});
        ParticleSystem* dying = Make([](ParticleSystem& p) {
            p.bursts = {{0, 2}};
            p.startSpeed = 2;
            p.startLifetime = 0.3f;
            p.gravityModifier = 1;
        });
        ParticleSystem* late = Make([](ParticleSystem&) {});
        ParticleSystem* target = targetFirst ? early : late;
        target->GetTransform()->SetPosition({5, 5, 5}); // its own place plays no part
        target->startLifetime = 1;
        // Each entry names a system and how many particles it emits for every death.
        dying->onDeath = {{target, 3}};
        dying->GetTransform()->SetPosition({0, 1, 0});
        dying->Play();
        Frames(19, DT); // 0.297 s: not dead yet
        EXPECT_EQ(target->ParticleCount(), 0);
        EXPECT_FALSE(target->IsPlaying()) << "emission on death does not play the target";
        Frames(1, DT); // 0.3125 s
        // Two particles die and each asks for 3, so 6 are expected.
        ASSERT_EQ(target->ParticleCount(), 6);
        const float g = ParticleSystem::GRAVITY;
        // The place after exactly 0.3 s and not at the end of the frame at 0.3125 s: 0.6 along z
        // and a fall of half g x 0.09.
        const glm::vec3 death =
            glm::vec3(0, 1, 0) + glm::vec3(0, 0, 2) * 0.3f + glm::vec3(0, -0.5f * g * 0.09f, 0);
        for (const Particle& q : target->Particles()) {
            EXPECT_NEAR(glm::distance(q.startPosition, death), 0, 1e-4f);
            // The deaths fall inside the twentieth frame, so the new particles are already 0.3125
            // - 0.3 = 0.0125 s old when it ends.
            EXPECT_NEAR(q.age, 20 * DT - 0.3f, 1e-5f) << "as old as the time since the death";
        }
        early->GetGameObject()->SetActive(false);
        dying->GetGameObject()->SetActive(false);
        late->GetGameObject()->SetActive(false);
    }

    // Cleared particles and a disabled target emit nothing; the target's cap holds.
    ParticleSystem* target = Make([](ParticleSystem& p) { p.maxParticles = 4; });
    ParticleSystem* dying = Make([&](ParticleSystem& p) {
        p.bursts = {{0, 3}};
        p.startLifetime = 0.1f;
        p.onDeath = {{target, 2}};
    });
    dying->Play();
    Frames(1, DT);
    // The three particles are one frame old here, far from their lifetime of 0.1 s, so they are
    // removed without dying.
    dying->Clear();
    Frames(16, DT);
    EXPECT_EQ(target->ParticleCount(), 0) << "cleared, not dead";
    // Stop and Play begin a new cycle, which fires the burst at time 0 once more. In the old cycle
    // it was already spent.
    dying->Stop();
    dying->Play();
    Frames(16, DT);
    // Three deaths at 2 particles each ask for 6, and the target's maxParticles of 4 limits them.
    EXPECT_EQ(target->ParticleCount(), 4) << "six asked for, four fit";
}

TEST_F(ParticleTest, DeathEmittersAreCheckedAtLoad) {
    UseTempAssets();
    struct Row {
        // JSON text put into the scene below as the value of onDeath.
        const char* onDeath;
        // Only a part of the expected message, looked up with find.
        const char* error;
    };
    // In turn: a system that names itself, an entry without a system, a negative count, and an id
    // that no object has.
    for (Row r : {Row{R"([{"system": {"ref": "fx"}, "count": 1}])", "/onDeath/0/system: must name another"},
                  Row{R"([{"count": 1}])", "/onDeath/0/system: must name a particle system"},
                  Row{R"([{"system": {"ref": "other"}, "count": -1}])", "/onDeath/0/count"},
                  Row{R"([{"system": {"ref": "nothing"}}])", "no object with id"}}) {
        SCOPED_TRACE(r.onDeath);
        WriteFile("scenes/d.json", std::string(R"({ "objects": [
            { "id": "fx", "components": [ { "type": "ParticleSystem", "onDeath": )") +
                                       r.onDeath + R"( } ] },
            { "id": "other", "components": [ { "type": "ParticleSystem" } ] } ] })");
        EXPECT_FALSE(world->LoadScene("scenes/d.json"));
        EXPECT_NE(world->LastLoadError().find(r.error), std::string::npos) << world->LastLoadError();
    }
    WriteFile("scenes/ok.json", R"({ "objects": [
        { "id": "fx", "components": [ { "type": "ParticleSystem", "renderMode": "Stretched",
          "lengthScale": 2, "speedScale": 0.05, "simulationSpace": "Local",
          "onDeath": [ { "system": { "ref": "other" }, "count": 2 } ] } ] },
        { "id": "other", "components": [ { "type": "ParticleSystem" } ] } ] })");
    // The first object refers to "other", which comes later in the file, so a reference may point
    // forward.
    ASSERT_TRUE(world->LoadScene("scenes/ok.json")) << world->LastLoadError();
    WriteFile("scenes/mode.json", R"({ "objects": [
        { "id": "fx", "components": [ { "type": "ParticleSystem", "renderMode": "Streak" } ] } ] })");
    EXPECT_FALSE(world->LoadScene("scenes/mode.json"));
    // An unknown name for the mode is refused, and the error points at the field.
    EXPECT_NE(world->LastLoadError().find("/renderMode"), std::string::npos) << world->LastLoadError();
}

TEST_F(ParticleTest, LocalParticlesAreCarriedByTheirObjectWorldOnesAreNot) {
    for (ParticleSpace space : {ParticleSpace::World, ParticleSpace::Local}) {
        ParticleSystem* s = Make([space](ParticleSystem& p) {
            p.simulationSpace = space;
            p.bursts = {{0, 1}};
            p.startSpeed = 1;
            p.gravityModifier = 1;
        });
        s->Play();
        Frames(32, DT); // 0.5 s: 0.5 along forward (+z), fallen g/8
        const float g = ParticleSystem::GRAVITY;
        // Half a second of fall is half g x 0.25, which is g / 8.
        const glm::vec3 before(0, -g / 8, 0.5f);
        ASSERT_EQ(s->ParticleCount(), 1);
        EXPECT_NEAR(glm::distance(s->Particles()[0].position, before), 0, 1e-4f);
        // Moved and turned a quarter about y (forward becomes +x): a local particle goes
        // with it and still falls down world y; a world one keeps its course.
        s->GetTransform()->SetPosition({10, 0, 0});
        s->GetTransform()->SetEulerAngles({0, 90, 0});
        Frames(32, DT); // 1 s
        const glm::vec3 at = s->Particles()[0].position;
        if (space == ParticleSpace::Local) {
            // After 1 s the particle is 1 unit along forward, which now points to +x, from an
            // object at x = 10, so x is 11. The fall is g / 2 and stays on world y.
            EXPECT_NEAR(glm::distance(at, glm::vec3(11, -g / 2, 0)), 0, 1e-4f);
            // The velocity turns with the object too, except for the part that comes from gravity.
            EXPECT_NEAR(glm::distance(s->Particles()[0].velocity, glm::vec3(1, -g, 0)), 0, 1e-4f);
        } else {
            // Moving the object has no effect: still 1 unit along the old forward, +z, with the
            // same fall.
            EXPECT_NEAR(glm::distance(at, glm::vec3(0, -g / 2, 1)), 0, 1e-4f);
        }
        s->GetGameObject()->SetActive(false);
    }
}

TEST_F(ParticleTest, AMovingEmitterLeavesAnEvenTrail) {
    // Eight particles a frame from an object moving 1 unit a frame: each starts where the
    // object was when it was emitted, not all at the frame's end.
    ParticleSystem* s = Make([](ParticleSystem& p) {
        p.looping = true;
        // Eight particles for each frame of 1/64 s, which is 512 a second.
        p.rateOverTime = 8 / DT;
        // Well above the 32 particles emitted here, so the cap plays no part.
        p.maxParticles = 1000;
    });
    s->Play();
    Frames(1, DT);
    for (int f = 1; f <= 3; ++f) {
        s->GetTransform()->SetPosition({static_cast<float>(f), 0, 0});
        Frames(1, DT);
    }
    std::vector<float> xs;
    for (const Particle& p : s->Particles()) xs.push_back(p.startPosition.x);
    // Sorted by x, the first eight are 0, number 8 is 1/8 and number 31 is 24/8 = 3, the object's
    // last position.
    std::sort(xs.begin(), xs.end());
    ASSERT_EQ(xs.size(), 32u);
    // The first frame's are all at 0 (there was no move before it); then a step of 1/8.
    for (size_t i = 8; i < xs.size(); ++i) EXPECT_NEAR(xs[i], static_cast<float>(i - 7) / 8, 1e-4f) << i;
}

// Global because the hooks are plain function pointers and cannot carry any state of the test.
int64_t heapAllocations = 0;
// The hooks stay installed for the rest of the program, so this switch limits the counting to the
// measured stretch.
bool countAllocations = false;
// Called from inside the allocator, so it must not allocate anything itself.
void CountMalloc(const volatile void*, size_t) {
    if (countAllocations) ++heapAllocations;
}
// The install function takes a pair of hooks, and frees are not counted.
void IgnoreFree(const volatile void*) {}

/// Counts every heap allocation (operator new's too) through the address sanitizer's hooks,
/// looked up by name: false where the program runs without it.
bool CountAllocations() {
    using Install = int (*)(void (*)(const volatile void*, size_t), void (*)(const volatile void*));
    // A static local is initialised once, so repeated calls reuse the first answer and do not
    // install the hooks again.
    static const bool installed = [] {
        auto install =
            reinterpret_cast<Install>(dlsym(RTLD_DEFAULT, "__sanitizer_install_malloc_and_free_hooks"));
        // The lookup gives null where the sanitizer is not linked in. A result above zero means
        // that the hooks were accepted.
        return install != nullptr && install(&CountMalloc, &IgnoreFree) > 0;
    }();
    return installed;
}

TEST_F(ParticleTest, ASteadyStreamWithASplashAllocatesNothingPerFrame) {
    if (!CountAllocations()) GTEST_SKIP() << "allocations are counted through the address sanitizer's hooks";
    ParticleSystem* splash = Make([](ParticleSystem& p) {
        p.startLifetime = 0.3f;
        p.startSpeed = 1;
        p.shape = ParticleShape::Cone;
        p.simulationSpace = ParticleSpace::Local;
    });
    ParticleSystem* jet = Make([&](ParticleSystem& p) {
        p.looping = true;
        p.rateOverTime = 150;
        p.startLifetime = 0.5f;
        p.startSpeed = 3;
        p.gravityModifier = 2;
        p.renderMode = ParticleRenderMode::Stretched;
        p.speedScale = 0.05f;
        // Every jet particle that dies starts two splash particles, so emission on death is part
        // of what is measured.
        p.onDeath = {{splash, 2}};
    });
    jet->Play();
    // Two seconds are four lifetimes of the jet's particles and more than six of the splash's, so
    // both systems see births and deaths in balance before the count starts.
    Frames(120, 1.0f / 60); // the lists grow to their steady size
    heapAllocations = 0;
    countAllocations = true;
    for (int f = 0; f < 120; ++f) {
        // Moves the emitter on every frame, so the placing of particles along its path is measured
        // as well.
        jet->GetTransform()->SetPosition({std::sin(static_cast<float>(f) * 0.1f), 0, 0});
        Frames(1, 1.0f / 60);
    }
    // Switched off before the checks, whose own allocations would otherwise be counted.
    countAllocations = false;
    // Makes sure that deaths really fed the splash. Without that, a count of zero would say
    // little.
    EXPECT_GT(splash->ParticleCount(), 0);
    EXPECT_EQ(heapAllocations, 0);
}

} // namespace
