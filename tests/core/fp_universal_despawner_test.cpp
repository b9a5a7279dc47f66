#include "core/pool/fast_pool_manager.h"
#include "core/pool/fp_universal_despawner.h"
#include "platform/assets/asset_store.h"
#include "platform/assets/template.h"
#include "platform/fx/particle_system.h"
#include "testkit/engine/headless.h"

#include <memory>
#include <string>

using namespace engine;
using Orvel::Core::Runtime::Pool::FastPool;
using Orvel::Core::Runtime::Pool::FastPoolManager;
using Orvel::Core::Runtime::Pool::FPUniversalDespawner;
using Orvel::Core::Runtime::Pool::PoolItemNotificationType;

namespace {

constexpr int POOL_ID = 7;

// A particle burst that lives 1.5 s and a sound of 0.3 s, on children of the effect, as an
// authored effect would carry them.
constexpr const char* SPARKS_CHILD =
    R"(, { "id": "sparks", "parent": "fx", "components": [ { "type": "ParticleSystem",
    "looping": false, "duration": 0.5, "rateOverTime": 0, "startLifetime": 1.5,
    "bursts": [ { "time": 0, "count": 3 } ] } ] })";
constexpr const char* SOUND_CHILD =
    R"(, { "id": "sound", "parent": "fx", "components": [ { "type": "AudioSource",
    "clip": { "asset": "sfx/pop.json" } } ] })";

class DespawnerTest : public testkit::Headless {
protected:
    DespawnerTest() {
        UseTempAssets();
        WriteFile("sfx/pop.json", R"({ "type": "AudioClip", "length": 0.3 })");
    }

    /// An effect template "Fx" with the despawner's fields and any extra child objects.
    GameObject* Effect(const std::string& fields, const std::string& children = "") {
        WriteFile("resources/fx.json", R"({ "objects": [ { "id": "fx", "name": "Fx", "components": [
            { "type": "FPUniversalDespawner", "targetPoolID": )" +
                                           std::to_string(POOL_ID) + ", " + fields + " } ] }" + children +
                                           " ] }");
        AssetStore::Get().Clear();
        GameObject* fx = Resources::Load("fx");
        EXPECT_NE(fx, nullptr);
        return fx;
    }

    /// A manager holding an empty pool of the template under POOL_ID.
    std::shared_ptr<FastPool>
    ManagedPool(GameObject* templ, PoolItemNotificationType notify = PoolItemNotificationType::Interface) {
        GameObject::Create("pools")->AddComponent<FastPoolManager>();
        auto pool = FastPoolManager::CreatePool(POOL_ID, templ, false, 0, 0);
        pool->NotificationType = notify;
        return pool;
    }

    /// Frames until the object is switched off, up to a limit.
    int FramesUntilInactive(const GameObject& go, int limit = 600) {
        int n = 0;
        while (go.ActiveSelf() && n < limit) {
            Frames(1);
            ++n;
        }
        return n;
    }
};

struct TimingCase {
    const char* name;
    const char* fields;
    std::string children;
    int frames; ///< From the frame of Start to the frame the object goes back.
};

class DespawnTiming : public DespawnerTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(DespawnTiming, TheFirstEnabledConditionReturnsTheObjectToItsPool) {
    const TimingCase& c = GetParam();
    GameObject* templ = Effect(c.fields, c.children);
    auto pool = ManagedPool(templ);
    GameObject* fx = Instantiate(*templ);
    Frames(1); // Start runs: the first life begins.
    EXPECT_EQ(FramesUntilInactive(*fx), c.frames);
    EXPECT_EQ(pool->CachedCount(), 1);
    EXPECT_FALSE(fx->IsDestroyed());
    // Returned once: every other timer was stopped with it.
    EXPECT_EQ(world->GetRoutines().Count(), 0u);
    EXPECT_EQ(log.Lines().size(), 0u) << log.All();
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, DespawnTiming,
    ::testing::Values(
        // Two seconds at 60 frames a second.
        TimingCase{"Delay", R"("despawnDelayed": true, "delay": 2)", "", 120},
        // The first poll at one second finds the sound over; the return follows a zero wait.
        TimingCase{"SoundStopped", R"("despawnOnAudioSourceStop": true)", SOUND_CHILD, 61},
        // The particles still live at the first poll: the sound decides.
        TimingCase{"SoundBeforeParticles",
                   R"("despawnOnAudioSourceStop": true, "despawnOnParticlesDead": true)",
                   std::string(SOUND_CHILD) + SPARKS_CHILD, 61},
        // Dead after 1.5 s, seen at the poll at 2 s; the 5 s delay is cancelled.
        TimingCase{"ParticlesBeforeDelay",
                   R"("despawnDelayed": true, "delay": 5, "despawnOnParticlesDead": true)", SPARKS_CHILD,
                   121},
        // No audio source to watch: only the delay fires.
        TimingCase{"MissingSourceNeverFires",
                   R"("despawnDelayed": true, "delay": 3, "despawnOnAudioSourceStop": true)", "", 180}),
    [](const ::testing::TestParamInfo<TimingCase>& row) { return std::string(row.param.name); });

struct NotifyCase {
    const char* name;
    PoolItemNotificationType notify;
};

class DespawnReuse : public DespawnerTest, public ::testing::WithParamInterface<NotifyCase> {};

TEST_P(DespawnReuse, EachTakeOutRestartsTheTimersAndAReturnStopsThem) {
    GameObject* templ = Effect(R"("despawnDelayed": true, "delay": 1)");
    auto pool = ManagedPool(templ, GetParam().notify);
    GameObject* fx = pool->FastInstantiate();
    ASSERT_NE(fx, nullptr);
    // Handed out before its first frame: OnFastInstantiate, then Start, make one timer,
    // counted from Start.
    Frames(1);
    EXPECT_EQ(FramesUntilInactive(*fx), 60);
    EXPECT_EQ(world->GetRoutines().Count(), 0u);

    // Reused: the timer counts from the take-out.
    Frames(30);
    ASSERT_EQ(pool->FastInstantiate(), fx);
    EXPECT_EQ(FramesUntilInactive(*fx), 60);

    // Returned by hand half-way: its timer must not fire into the next life.
    ASSERT_EQ(pool->FastInstantiate(), fx);
    Frames(30);
    pool->FastDestroy(fx);
    ASSERT_EQ(pool->FastInstantiate(), fx);
    EXPECT_EQ(FramesUntilInactive(*fx), 60);
    EXPECT_EQ(pool->CachedCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Channels, DespawnReuse,
                         ::testing::Values(NotifyCase{"Interface", PoolItemNotificationType::Interface},
                                           NotifyCase{"SendMessage", PoolItemNotificationType::SendMessage}),
                         [](const ::testing::TestParamInfo<NotifyCase>& row) {
                             return std::string(row.param.name);
                         });

class DespawnParticleReset : public DespawnerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DespawnParticleReset, OnlyTheResetReplaysTheEffectOnTakeOut) {
    const bool reset = GetParam();
    // Not played on enable, so only the reset can start it again.
    GameObject* templ =
        Effect(std::string(R"("despawnDelayed": true, "delay": 0.5, "despawnOnParticlesDead": true,
        "resetParticleSystem": )") +
                   (reset ? "true" : "false"),
               R"(, { "id": "sparks", "parent": "fx", "components": [ { "type": "ParticleSystem",
        "playOnAwake": false, "rateOverTime": 20, "startLifetime": 4 } ] })");
    auto pool = ManagedPool(templ);
    GameObject* fx = Instantiate(*templ);
    auto* sparks = fx->GetComponentInChildren<ParticleSystem>();
    sparks->Play(true);
    Frames(1);
    // Alive at the poll at one second: the delay returns it.
    EXPECT_EQ(FramesUntilInactive(*fx), 30);

    ASSERT_EQ(pool->FastInstantiate(), fx);
    EXPECT_EQ(sparks->IsPlaying(), reset);
    Frames(10);
    EXPECT_EQ(sparks->ParticleCount() > 0, reset);
}

INSTANTIATE_TEST_SUITE_P(ResetFlag, DespawnParticleReset, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             return std::string(row.param ? "Reset" : "NoReset");
                         });

TEST_F(DespawnerTest, WithoutAManagerTheObjectStaysAndTheErrorNamesIt) {
    GameObject* fx = Instantiate(*Effect(R"("despawnDelayed": true, "delay": 0.5)"));
    fx->SetName("Boom");
    Frames(1);
    EXPECT_EQ(FramesUntilInactive(*fx, 90), 90);
    EXPECT_FALSE(fx->IsDestroyed());
    EXPECT_EQ(log.Count(LogLevel::Error, "FastPoolManager is not present in the scene or being disabled! "
                                         "AutoDespawn will not working on SceneNode Boom"),
              1)
        << log.All();
}

TEST_F(DespawnerTest, AnUnregisteredPoolIdGetsAPoolMadeFromTheObjectItself) {
    GameObject* fx = Instantiate(*Effect(R"("despawnDelayed": true, "delay": 0.5)"));
    auto* manager = GameObject::Create("pools")->AddComponent<FastPoolManager>();
    Frames(1);
    EXPECT_EQ(FramesUntilInactive(*fx), 30);
    ASSERT_EQ(manager->Pools().count(POOL_ID), 1u);
    const auto& pool = manager->Pools().at(POOL_ID);
    EXPECT_EQ(pool->CachedCount(), 1);
    // Its scene copy is inactive, so its own despawner never starts and never returns it.
    GameObject* copy = pool->SourcePrefab();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), fx->GetName() + "_SceneSource");
    Frames(60);
    EXPECT_FALSE(copy->ActiveSelf());
    EXPECT_EQ(pool->CachedCount(), 1);
    EXPECT_EQ(log.Lines().size(), 0u) << log.All();
}

} // namespace
