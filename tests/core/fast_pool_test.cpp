/*
 * Checks how a FastPool clones a template, hands the clones out, takes them back and clears them,
 * all in a headless world. The template is loaded from a temporary asset file, and probe
 * components on its objects write the notifications they receive to a shared journal, which the
 * tests compare with what they expect. A pool built in code preloads in its constructor, while one
 * read from JSON does nothing until Init is called. Tests that destroy objects step a frame before
 * counting what is left alive.
 */
#include "core/pool/fast_pool.h"
#include "core/pool/ifast_pool_item.h"
#include "platform/assets/asset_store.h"
#include "platform/object/field_json.h"
#include "platform/object/reflect.h"
#include "testkit/engine/headless.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using namespace engine;
using Orvel::Core::Runtime::Pool::FastPool;
using Orvel::Core::Runtime::Pool::IFastPoolItem;
using Orvel::Core::Runtime::Pool::PoolItemNotificationType;

namespace {

// Global because probes are created by loading and cloning, where no test can pass them a pointer.
// While it is null, probes note nothing.
std::vector<std::string>* poolJournal = nullptr;

// Notes pool notifications (by interface or by name) with its object's name and whether the
// object was active at the time.
class PoolProbe final : public Component, public IFastPoolItem {
    SNAPFIT_OBJECT(PoolProbe)
public:
    // The object's name goes first, which tells the root clone, "Fx(Clone)", from its child,
    // "Spark".
    void Note(const std::string& what) {
        if (poolJournal) poolJournal->push_back(GetGameObject()->GetName() + ":" + what);
    }
    void OnFastDestroy() override {
        Note(GetGameObject()->ActiveSelf() ? "destroy(active)" : "destroy(inactive)");
    }
    void OnFastInstantiate() override {
        Note(GetGameObject()->ActiveInHierarchy() ? "instantiate(active)" : "instantiate(inactive)");
        // What an auto-despawner does: restart its timers, which needs an active object.
        restarted = StartCoroutine(Tick()).State();
    }
    void OnEnable() override { ++enables; }
    // Never ends by itself, so if it is no longer running, something stopped it.
    Routine Tick() {
        for (;;) co_yield nullptr;
    }
    /// Weak: the routine holds this component, so a strong handle here would be a cycle.
    std::weak_ptr<RoutineState> restarted;
    bool Restarted() const { return RoutineHandle(restarted.lock()).IsRunning(); }
    int enables = 0;
};

} // namespace

// The method names let messages sent by name find the probe, and Implements lets the interface
// channel find it. The notification test needs both.
SNAPFIT_REGISTER(PoolProbe, void) {
    t.Method("OnFastDestroy", &PoolProbe::OnFastDestroy)
        .Method("OnFastInstantiate", &PoolProbe::OnFastInstantiate)
        .Implements<IFastPoolItem>();
}

namespace {

using Journal = std::vector<std::string>;
// glm's quaternion constructor takes w first, so this is no rotation.
const glm::quat IDENTITY(1, 0, 0, 0);

// A two-object template: "Fx" at (1, 2, 3) with a probe, and its child "Spark" with another.
class FastPoolTest : public testkit::Headless {
protected:
    // The order matters: the temporary assets are set up before the file is written, and the file
    // exists before Load asks for it as "fx".
    FastPoolTest() {
        poolJournal = &notes;
        UseTempAssets();
        WriteFile("resources/fx.json", R"({ "objects": [
            { "id": "fx", "name": "Fx", "position": [1, 2, 3], "rotation": [0, 90, 0],
              "components": [ { "type": "PoolProbe" } ] },
            { "id": "spark", "name": "Spark", "parent": "fx", "components": [ { "type": "PoolProbe" } ] } ] })");
        prefab = Resources::Load("fx");
    }
    // The notes are a member and go after this body, and the base's teardown runs later still, so
    // a probe told something then must not find the old pointer.
    ~FastPoolTest() override { poolJournal = nullptr; }

    /// A pool read from data, as the manager's list holds them; not yet set up.
    FastPool Authored(const std::string& fields) {
        FastPool pool;
        LoadContext ctx;
        ctx.file = "pool";
        // Lets an asset reference among the fields, such as sourcePrefab, be resolved through the
        // asset store while the pool is read.
        ctx.loadAsset = [](const std::string& path, LoadContext& c) {
            return AssetStore::Get().Load(path, c);
        };
        EXPECT_TRUE(ReadJson(testkit::ParsedJson(fields), pool, ctx)) << ctx.error;
        return pool;
    }

    // Matches the exact name, so "Fx_SceneSource" does not count its own clones. Objects already
    // destroyed but still listed in the world are skipped.
    int Live(const std::string& name) const {
        int n = 0;
        for (auto& go : world->Objects())
            if (!go->IsDestroyed() && go->GetName() == name) ++n;
        return n;
    }

    GameObject* prefab = nullptr;
    Journal notes;
};

TEST_F(FastPoolTest, TheCapacityBoundsTheCacheFromPreloadOn) {
    struct Row {
        int capacity;
        int preload;
        int cached;    // after set-up
        int extra;     // further objects returned
        int cachedEnd; // after those
    };
    // In the last row nothing is preloaded and three objects are returned to a capacity of 2: two
    // are kept and the third is destroyed.
    const Row rows[] = {
        {3, 5, 3, 1, 3}, // the last two preloads, and the extra one, are destroyed
        {0, 5, 5, 4, 9}, // 0 never refuses
        {2, 0, 0, 3, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "capacity " << row.capacity << ", preload " << row.preload);
        // Assigning the new world directly would build it while the old one was still alive. The
        // template is an asset, not an object of the world, so it outlives the change.
        world = nullptr;
        world = std::make_unique<World>();
        notes.clear();
        FastPool pool(prefab, nullptr, false, row.preload, row.capacity);
        // Set after the constructor, so it applies to the returns below but not to the preload.
        pool.NotificationType = PoolItemNotificationType::Interface;
        Frames(1);
        EXPECT_EQ(pool.CachedCount(), row.cached);
        EXPECT_EQ(Live("Fx(Clone)"), row.cached);
        // These objects never came from the pool; it accepts any object returned to it.
        for (int i = 0; i < row.extra; ++i) pool.FastDestroy(Instantiate(*prefab));
        Frames(1);
        EXPECT_EQ(pool.CachedCount(), row.cachedEnd);
        EXPECT_EQ(Live("Fx(Clone)"), row.cachedEnd) << "refused objects are destroyed";
        EXPECT_EQ(pool.CachedInternal(), row.cachedEnd);
    }
}

TEST_F(FastPoolTest, EachChannelTellsItsReceiversWhileTheObjectIsActive) {
    struct Row {
        const char* type;
        Journal returned; // on preload, and on every later return
        Journal handedOut;
    };
    const Row rows[] = {
        {"None", {}, {}},
        {"Interface", {"Fx(Clone):destroy(active)"}, {"Fx(Clone):instantiate(active)"}},
        {"SendMessage", {"Fx(Clone):destroy(active)"}, {"Fx(Clone):instantiate(active)"}},
        // Broadcast reaches the children too.
        {"BroadcastMessage",
         {"Fx(Clone):destroy(active)", "Spark:destroy(active)"},
         {"Fx(Clone):instantiate(active)", "Spark:instantiate(active)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        notes.clear();
        // Read from data because the channel must be known before preloading, and the constructor
        // would preload at once.
        FastPool pool =
            Authored(std::string(R"({ "sourcePrefab": { "asset": "resources/fx.json" }, "PreloadCount": 1,
            "WarmOnLoad": false, "NotificationType": ")") +
                     row.type + R"(" })");
        ASSERT_TRUE(pool.Init(nullptr));
        EXPECT_EQ(notes, row.returned) << "preloading returns the clone through the same channel";
        notes.clear();
        GameObject* obj = pool.FastInstantiate();
        EXPECT_EQ(notes, row.handedOut);
        notes.clear();
        pool.FastDestroy(obj);
        // The note says active although the object ends up inactive: receivers are told first and
        // the object is switched off afterwards.
        EXPECT_EQ(notes, row.returned);
        EXPECT_FALSE(obj->ActiveSelf());
    }
}

TEST_F(FastPoolTest, WarmOnLoadClonesFromAnInactiveSceneCopyAndKeysByTheTemplate) {
    GameObject* holder = GameObject::Create("holder");
    // An offset holder, with the template at (1, 2, 3), makes the zero local position below
    // meaningful: the copy sits exactly on its holder and keeps neither the template's position
    // nor its place in the world.
    holder->GetTransform()->SetPosition({10, 0, 0});
    FastPool pool(prefab, holder->GetTransform(), true, 2, 0);
    ASSERT_TRUE(pool.IsValid());
    // The key is the template's id, not that of the scene copy the clones are made from.
    EXPECT_EQ(pool.ID(), prefab->GetInstanceID());
    GameObject* source = pool.SourcePrefab();
    ASSERT_NE(source, nullptr);
    EXPECT_NE(source, prefab);
    EXPECT_EQ(source->GetName(), "Fx_SceneSource");
    EXPECT_FALSE(source->ActiveSelf());
    EXPECT_EQ(source->GetTransform()->Parent(), holder->GetTransform());
    EXPECT_EQ(source->GetTransform()->LocalPosition(), glm::vec3(0));
    // Preloads are clones of the copy, at the top of the scene.
    EXPECT_EQ(Live("Fx_SceneSource(Clone)"), 2);
    GameObject* out = pool.FastInstantiate({0, 1, 0}, IDENTITY, nullptr);
    // The clone's source is inactive, so taking an object out has to activate it.
    EXPECT_TRUE(out->ActiveInHierarchy());
    EXPECT_EQ(out->GetTransform()->Parent(), nullptr);

    // A custom id keys the pool instead.
    FastPool custom(42, prefab, holder->GetTransform(), true, 0, 0);
    EXPECT_EQ(custom.ID(), 42);
}

TEST_F(FastPoolTest, TakingOutResetsParentPoseAndActivityAndReusesTheCache) {
    GameObject* holder = GameObject::Create("holder");
    GameObject* elsewhere = GameObject::Create("elsewhere");
    // Away from the origin, so the check below shows that the position passed in is local to the
    // new parent.
    elsewhere->GetTransform()->SetPosition({5, 5, 5});
    FastPool pool(prefab, holder->GetTransform(), true, 1, 0);
    pool.NotificationType = PoolItemNotificationType::Interface;

    GameObject* first = pool.FastInstantiate({1, 0, 0}, IDENTITY, elsewhere->GetTransform());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Live("Fx_SceneSource(Clone)"), 1) << "the preloaded object was reused";
    EXPECT_EQ(first->GetTransform()->Parent(), elsewhere->GetTransform());
    EXPECT_EQ(first->GetTransform()->LocalPosition(), glm::vec3(1, 0, 0));
    auto* probe = first->GetComponent<PoolProbe>();
    EXPECT_TRUE(probe->Restarted()) << "told after activation, so it can start routines";

    // The user moves it around and returns it; the pool must not hand that state back out.
    first->GetTransform()->SetLocalPosition({9, 9, 9});
    first->GetTransform()->SetLocalEulerAngles({0, 0, 45});
    pool.FastDestroy(first);
    EXPECT_FALSE(probe->Restarted()) << "returning deactivates, which stops its routines";
    const glm::quat turned = Transform::QuatFromEuler({0, 30, 0});
    GameObject* again = pool.FastInstantiate({0, 2, 0}, turned, holder->GetTransform());
    // The cache held only this object, so the same one comes back, and the pose and parent the
    // user left on it must all be overwritten.
    EXPECT_EQ(again, first);
    EXPECT_TRUE(again->ActiveInHierarchy());
    EXPECT_EQ(again->GetTransform()->Parent(), holder->GetTransform());
    EXPECT_EQ(again->GetTransform()->LocalPosition(), glm::vec3(0, 2, 0));
    // The dot product of two unit quaternions is 1 when they are the same rotation.
    EXPECT_NEAR(glm::dot(again->GetTransform()->LocalRotation(), turned), 1.0f, 1e-6f);
    // Two take-outs give two; the preload cloned an inactive copy and added none.
    EXPECT_EQ(probe->enables, 2) << "its own hooks run again on reuse";

    // Without arguments: the template's own pose, at the top of the scene.
    pool.FastDestroy(again);
    GameObject* plain = pool.FastInstantiate();
    EXPECT_EQ(plain, first);
    EXPECT_EQ(plain->GetTransform()->Parent(), nullptr);
    EXPECT_EQ(plain->GetTransform()->Position(), glm::vec3(1, 2, 3));
    EXPECT_NEAR(plain->GetTransform()->EulerAngles().y, 90.0f, 1e-3f);

    // An empty cache makes a new clone; the count of returns does not follow take-outs.
    GameObject* fresh = pool.FastInstantiate();
    EXPECT_NE(fresh, plain);
    EXPECT_TRUE(fresh->ActiveInHierarchy());
    // One preload and two returns make 3, and the four take-outs lower nothing, although the cache
    // is now empty.
    EXPECT_EQ(pool.CachedInternal(), 3);
}

TEST_F(FastPoolTest, ParentOnCacheGathersCachedObjectsUnderThePoolsParent) {
    GameObject* holder = GameObject::Create("holder");
    GameObject* elsewhere = GameObject::Create("elsewhere");
    FastPool pool(prefab, holder->GetTransform(), false, 0, 0);
    pool.ParentOnCache = true;
    // Taken out under another parent, so finding it under the holder afterwards shows that the
    // return moved it.
    GameObject* obj = pool.FastInstantiate({0, 0, 0}, IDENTITY, elsewhere->GetTransform());
    pool.FastDestroy(obj);
    EXPECT_EQ(obj->GetTransform()->Parent(), holder->GetTransform());
}

TEST_F(FastPoolTest, AnObjectReturnedTwiceIsCachedOnceAndNeverHandedToTwoUsers) {
    FastPool pool(prefab, nullptr, false, 0, 0);
    GameObject* obj = pool.FastInstantiate();
    pool.FastDestroy(obj);
    pool.FastDestroy(obj);
    EXPECT_EQ(pool.CachedCount(), 1);
    EXPECT_EQ(pool.CachedInternal(), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "Attempt to return an object that is already in its pool"), 1);
    // Two users ask in turn: the first gets the cached object, and the second must get a new
    // clone, since the double return left one entry.
    GameObject* a = pool.FastInstantiate();
    GameObject* b = pool.FastInstantiate();
    EXPECT_EQ(a, obj);
    EXPECT_NE(a, b);
}

TEST_F(FastPoolTest, ObjectsDestroyedOrReusedBehindThePoolsBackAreNotHandedOut) {
    FastPool pool(prefab, nullptr, false, 2, 0);
    // The pool does not hand over its cached objects, so they are found in the world by name. They
    // are held by Ref because one of them is about to be destroyed.
    std::vector<Ref<GameObject>> cached;
    for (auto& go : world->Objects())
        if (go->GetName() == "Fx(Clone)") cached.emplace_back(go.get());
    ASSERT_EQ(cached.size(), 2u);
    world->Destroy(cached[1].Get()); // the top of the stack
    cached[0]->SetActive(true);      // someone uses it by hand
    Frames(1);
    GameObject* out = pool.FastInstantiate();
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out, cached[0].Get());
    // Both stale entries were dropped on the way to a usable object, so the one handed out is a
    // fresh clone.
    EXPECT_EQ(pool.CachedCount(), 0);
}

TEST_F(FastPoolTest, ClearingDestroysTheCacheAtOnceOrOneObjectPerFrame) {
    FastPool pool(prefab, nullptr, true, 4, 0);
    ASSERT_EQ(Live("Fx_SceneSource(Clone)"), 4);
    pool.ClearCache();
    Frames(1);
    EXPECT_EQ(Live("Fx_SceneSource(Clone)"), 0);
    EXPECT_EQ(pool.CachedInternal(), 0);
    EXPECT_EQ(Live("Fx_SceneSource"), 1) << "the scene copy stays";

    // Refills the cache with clones of the scene copy, so they carry the name that Live counts
    // below.
    for (int i = 0; i < 4; ++i) pool.FastDestroy(Instantiate(*pool.SourcePrefab()));
    ASSERT_EQ(pool.CachedInternal(), 4);
    // A routine needs a component to run on; the probe serves only as that here.
    Component* runner = GameObject::Create("runner")->AddComponent<PoolProbe>();
    RoutineHandle clearing = runner->StartCoroutine(pool.CoClearCache());
    std::vector<int> left;
    for (int frame = 0; frame < 5; ++frame) {
        Frames(1);
        left.push_back(Live("Fx_SceneSource(Clone)"));
    }
    // One object goes each frame, 4 down to 0 in four frames; the fifth shows that the count stays
    // there.
    EXPECT_EQ(left, (std::vector<int>{3, 2, 1, 0, 0}));
    EXPECT_FALSE(clearing.IsRunning());
    EXPECT_EQ(pool.CachedInternal(), 0);

    RoutineHandle nothing = runner->StartCoroutine(pool.CoClearCache());
    // No frame is stepped here: the routine has to finish within StartCoroutine itself.
    EXPECT_FALSE(nothing.IsRunning()) << "an empty pool's clearing ends at once";
}

TEST_F(FastPoolTest, APoolWithoutTemplateIsInvalidAndNullObjectsAreRefused) {
    // Reading fields without a template succeeds; it is Init that reports the error and returns
    // false, before any of the three preloads.
    FastPool pool = Authored(R"({ "Capacity": 2, "PreloadCount": 3 })");
    EXPECT_FALSE(pool.Init(nullptr));
    EXPECT_FALSE(pool.IsValid());
    EXPECT_EQ(log.Count(LogLevel::Error, "Creating pool with null prefab!"), 1);
    EXPECT_TRUE(world->Objects().empty()) << "nothing is cloned";
    EXPECT_EQ(pool.FastInstantiate(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "Cannot take an object from a pool that has no prefab!"), 1);

    FastPool valid(prefab, nullptr, false, 0, 0);
    valid.FastDestroy(nullptr);
    GameObject* gone = Instantiate(*prefab);
    world->DestroyImmediate(gone);
    Ref<GameObject> dead;
    valid.FastDestroy(dead.Get());
    EXPECT_EQ(log.Count(LogLevel::Warning, "Attempt to destroy a null object"), 2);
    EXPECT_EQ(valid.CachedCount(), 0);
}

} // namespace
