/*
 * Checks how the manager creates, finds and destroys pools, keyed either by a template's instance
 * id or by an id the caller gives. The fixture writes two one-object templates and loads a scene
 * with a manager in it, after which the tests go through the static calls, which need that manager
 * to be present. Results are judged by the registered pools, the cached counts, the objects alive
 * in the world and the captured log. Destroyed objects and slow clearing need frames to pass, so
 * the tests step the world before counting.
 */
#include "core/pool/fast_pool_manager.h"
#include "platform/assets/asset_store.h"
#include "testkit/engine/headless.h"

#include <memory>
#include <string>
#include <vector>

using namespace engine;
using Orvel::Core::Runtime::Pool::FastPool;
using Orvel::Core::Runtime::Pool::FastPoolManager;

namespace {

// Templates "spark" and "smoke" (one object each) and a scene helper; most tests place a
// manager from scene data, as a game scene would.
class FastPoolManagerTest : public testkit::Headless {
protected:
    FastPoolManagerTest() {
        UseTempAssets();
        // Both template files have to be written before they can be loaded by name below.
        WriteFile("resources/spark.json", R"({ "objects": [ { "name": "Spark" } ] })");
        WriteFile("resources/smoke.json", R"({ "objects": [ { "name": "Smoke" } ] })");
        spark = Resources::Load("spark");
        smoke = Resources::Load("smoke");
    }

    void LoadScene(const std::string& components) {
        WriteFile("scenes/s.json", R"({ "objects": [ )" + components + " ] }");
        AssetStore::Get().Clear();
        // The store has just been cleared, so both pointers are read anew; the tests compare pool
        // keys with the instance ids of these templates.
        spark = Resources::Load("spark");
        smoke = Resources::Load("smoke");
        ASSERT_TRUE(world->LoadScene("scenes/s.json")) << world->LastLoadError();
    }
    FastPoolManager* PlainManager() {
        LoadScene(R"({ "name": "pools", "components": [ { "type": "FastPoolManager" } ] })");
        return FastPoolManager::Instance();
    }
    int Live(const std::string& name) const {
        int n = 0;
        // The world's list can still hold objects already marked as destroyed, so these are left
        // out of the count.
        for (auto& go : world->Objects())
            if (!go->IsDestroyed() && go->GetName() == name) ++n;
        return n;
    }

    GameObject* spark = nullptr;
    GameObject* smoke = nullptr;
};

TEST_F(FastPoolManagerTest, AuthoredPoolsAreSetUpAndKeyedAndADuplicateIdIsLeftOut) {
    // The four entries cover four cases: a custom key of 5, the same key again, no custom key at
    // all, and no template.
    LoadScene(R"({ "name": "pools", "components": [ { "type": "FastPoolManager", "predefinedPools": [
        { "sourcePrefab": { "asset": "resources/spark.json" }, "useCustomID": true, "customID": 5,
          "Capacity": 4, "PreloadCount": 2, "NotificationType": "Interface" },
        { "sourcePrefab": { "asset": "resources/smoke.json" }, "useCustomID": true, "customID": 5, "PreloadCount": 1 },
        { "sourcePrefab": { "asset": "resources/smoke.json" }, "WarmOnLoad": false },
        { "Capacity": 1 } ] } ] })");
    FastPoolManager* manager = FastPoolManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error,
                        "FastPoolManager has a several pools with the same ID. Please make sure that "
                        "all your pools have unique IDs"),
              1);
    EXPECT_EQ(log.Count(LogLevel::Error, "Creating pool with null prefab!"), 1)
        << "the pool without a template";
    // Of four authored pools one is dropped for its repeated key and one for its missing template,
    // which leaves two.
    ASSERT_EQ(manager->Pools().size(), 2u);
    // The capacity of 4 and the two cached objects show that the first pool with key 5 was kept,
    // not the later one.
    const auto& byId = manager->Pools().at(5);
    EXPECT_EQ(byId->Capacity, 4);
    EXPECT_EQ(byId->CachedCount(), 2);
    // Without a custom id the key is the template's own instance id.
    EXPECT_EQ(manager->Pools().count(smoke->GetInstanceID()), 1u);
    // The left-out pool was set up all the same: its scene copy sits under the manager.
    EXPECT_EQ(Live("Smoke_SceneSource"), 1);
    // Only pools that warm on load make a scene copy. The third pool turns that off, so the one
    // smoke copy counted above must come from the left-out pool.
    EXPECT_EQ(Live("Spark_SceneSource"), 1);
    EXPECT_EQ(world->FindObjectOfType<FastPoolManager>()->GetTransform()->ChildCount(), 2);
}

TEST_F(FastPoolManagerTest, ASecondManagerIsReportedAndSetsUpNothing) {
    FastPoolManager* first = PlainManager();
    // The component is still created and returned; it just does not become the instance in charge.
    auto* second = GameObject::Create("second")->AddComponent<FastPoolManager>();
    EXPECT_EQ(FastPoolManager::Instance(), first);
    EXPECT_NE(second, first);
    EXPECT_EQ(
        log.Count(LogLevel::Error, "You cannot have more than one instance of FastPoolManager in the scene!"),
        1);
    // Once the one in charge is gone, a new manager takes over.
    world->DestroyImmediate(first->GetGameObject());
    EXPECT_EQ(FastPoolManager::Instance(), nullptr);
    auto* third = GameObject::Create("third")->AddComponent<FastPoolManager>();
    EXPECT_EQ(FastPoolManager::Instance(), third);
}

TEST_F(FastPoolManagerTest, ARegisteredKeyReturnsItsPoolUnchanged) {
    PlainManager();
    auto pool = FastPoolManager::CreatePool(spark, false, 2, 4);
    ASSERT_NE(pool, nullptr);
    // Taken after the first creation, so that any scene copy or preload made by the second call
    // would show up.
    const size_t objects = world->Objects().size();
    // The new arguments ask for warming, nine preloads and no limit, yet the existing pool comes
    // back with its two preloads and its capacity of 4.
    EXPECT_EQ(FastPoolManager::CreatePool(spark, true, 9, 0), pool);
    EXPECT_EQ(pool->Capacity, 4);
    EXPECT_EQ(pool->CachedCount(), 2);
    EXPECT_EQ(world->Objects().size(), objects) << "nothing created";
    EXPECT_EQ(FastPoolManager::GetPool(spark, true), pool);
    FastPoolManager::CreatPoolIfNotExisted(spark, true, 7, 1);
    EXPECT_EQ(FastPoolManager::Instance()->Pools().size(), 1u);
    // Asking again for a known key is normal use and logs nothing, unlike a repeated id among the
    // authored pools.
    EXPECT_TRUE(log.Lines().empty()) << log.All();
}

TEST_F(FastPoolManagerTest, EachOperationKeysAndDefaultsAsDocumented) {
    FastPoolManager* manager = PlainManager();
    // By template: warm-on-load, five preloaded, no limit.
    auto byTemplate = FastPoolManager::GetPool(spark, true);
    ASSERT_NE(byTemplate, nullptr);
    EXPECT_EQ(byTemplate->ID(), spark->GetInstanceID());
    EXPECT_TRUE(byTemplate->WarmOnLoad);
    EXPECT_EQ(byTemplate->CachedCount(), 5);
    EXPECT_EQ(byTemplate->Capacity, 0);
    // By id for the same template: another key, another pool, nothing preloaded.
    auto byId = FastPoolManager::GetPool(77, spark, true);
    ASSERT_NE(byId, nullptr);
    EXPECT_NE(byId, byTemplate);
    EXPECT_EQ(byId->ID(), 77);
    EXPECT_EQ(byId->CachedCount(), 0);
    // The pool made under 77 has not taken over the template's own key, so both pools exist side
    // by side for one template.
    EXPECT_EQ(FastPoolManager::GetPool(spark, true), byTemplate);
    // By template with a preload count.
    auto counted = FastPoolManager::GetPool(smoke, 3, true);
    EXPECT_EQ(counted->CachedCount(), 3);
    // By component: the key of its object.
    GameObject* holder = GameObject::Create("holder");
    // A Transform stands in for any component here; the pool is keyed by the object that holds it,
    // not by the component.
    Transform* component = holder->GetTransform();
    auto byComponent = FastPoolManager::GetPool(component, true);
    ASSERT_NE(byComponent, nullptr);
    EXPECT_EQ(byComponent->ID(), holder->GetInstanceID());
    EXPECT_EQ(FastPoolManager::CreatePoolC(component, false, 0, 0), byComponent);
    // The four keys are those of spark, 77, smoke and holder; the repeated calls above added none.
    EXPECT_EQ(manager->Pools().size(), 4u);
    // A false createIfNotExists only finds.
    GameObject* other = GameObject::Create("other");
    EXPECT_EQ(FastPoolManager::GetPool(other, false), nullptr);
    EXPECT_EQ(FastPoolManager::GetPool(other, 2, false), nullptr);
    EXPECT_EQ(FastPoolManager::GetPool(-3, other, false), nullptr);
    EXPECT_EQ(FastPoolManager::GetPool(other->GetTransform(), false), nullptr);
    EXPECT_EQ(manager->Pools().size(), 4u);
    // The template is only needed to create a pool, so null is accepted when the id is already
    // registered.
    EXPECT_EQ(FastPoolManager::GetPool(77, nullptr, false), byId) << "found by id alone";
}

TEST_F(FastPoolManagerTest, MissingArgumentsAndAMissingManagerAreLogged) {
    struct Row {
        const char* what;
        std::function<std::shared_ptr<FastPool>()> call;
        const char* message; // nullptr: nothing is logged
    };
    // Typed null variables pick the overload for an object or for a component, which a bare
    // nullptr would not tell apart.
    GameObject* none = nullptr;
    Component* noComponent = nullptr;
    const std::vector<Row> rows = {
        {"CreatePool", [&] { return FastPoolManager::CreatePool(none, true, 0, 0); },
         "Creating pool with null object"},
        {"CreatePool by id", [&] { return FastPoolManager::CreatePool(3, none, true, 0, 0); },
         "Creating pool with null object"},
        {"GetPool", [&] { return FastPoolManager::GetPool(none, true); },
         "Trying to get pool for null object"},
        {"GetPool with a count", [&] { return FastPoolManager::GetPool(none, 2, true); },
         "Trying to get pool for null object"},
        {"GetPool by component", [&] { return FastPoolManager::GetPool(noComponent, true); },
         "Trying to get pool for null object"},
        {"GetPool by id", [&] { return FastPoolManager::GetPool(4, none, true); },
         "Creating pool with null object"},
        {"CreatePoolC", [&] { return FastPoolManager::CreatePoolC(noComponent, true, 0, 0); }, nullptr},
        {"CreatPoolIfNotExisted",
         [&] {
             // This call returns nothing, so the row hands back an empty pointer and really tests
             // only that the log stays silent.
             FastPoolManager::CreatPoolIfNotExisted(none, true, 0, 0);
             return std::shared_ptr<FastPool>();
         },
         nullptr},
    };
    FastPoolManager* manager = PlainManager();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts with an empty log, so the single line found afterwards belongs to that
        // row.
        log.Clear();
        EXPECT_EQ(row.call(), nullptr);
        if (row.message) {
            ASSERT_EQ(log.Lines().size(), 1u) << log.All();
            EXPECT_EQ(log.Lines()[0].text, row.message);
            EXPECT_EQ(log.Count(LogLevel::Error, row.message), 1);
        } else {
            EXPECT_TRUE(log.Lines().empty()) << log.All();
        }
    }
    // None of the refused calls may leave an entry behind.
    EXPECT_TRUE(manager->Pools().empty());

    // With the manager gone, even a valid template gets no pool and the log says why.
    world->DestroyImmediate(manager->GetGameObject());
    log.Clear();
    EXPECT_EQ(FastPoolManager::CreatePool(spark, true, 0, 0), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "No FastPoolManager in the scene!"), 1);
}

TEST_F(FastPoolManagerTest, DestroyPoolEmptiesTheCacheAndForgetsThePool) {
    FastPoolManager* manager = PlainManager();
    auto pool = FastPoolManager::GetPool(spark, true);
    // A pool made by GetPool warms on load by default, so its clones are named after the scene
    // copy and not after the template.
    ASSERT_EQ(Live("Spark_SceneSource(Clone)"), 5);
    FastPoolManager::DestroyPool(pool);
    EXPECT_EQ(pool->CachedCount(), 0);
    EXPECT_TRUE(manager->Pools().empty());
    Frames(1);
    EXPECT_EQ(Live("Spark_SceneSource(Clone)"), 0);
    EXPECT_EQ(Live("Spark_SceneSource"), 1) << "the scene copy stays";
    auto fresh = FastPoolManager::GetPool(spark, true);
    // The test still holds the old pool, so its address cannot be reused and the comparison proves
    // that a new one was made.
    EXPECT_NE(fresh, pool);
    EXPECT_EQ(fresh->CachedCount(), 5);
}

TEST_F(FastPoolManagerTest, DestroyingSlowlyEmptiesOnePoolAfterAnotherOneObjectPerFrame) {
    FastPoolManager* manager = PlainManager();
    // The arguments after the template are warming, preload count and capacity: two cached objects
    // here and three in the next pool, neither with a limit.
    auto first = FastPoolManager::CreatePool(1, spark, false, 2, 0);
    auto second = FastPoolManager::CreatePool(2, smoke, false, 3, 0);
    RoutineHandle slow = manager->StartCoroutine(manager->CoDestroyPoolSlowly());
    std::vector<std::pair<int, int>> left; // cached in (first, second) after each frame
    for (int frame = 0; frame < 5; ++frame) {
        Frames(1);
        left.emplace_back(first->CachedCount(), second->CachedCount());
    }
    // One object goes per frame and the second pool waits for the first: 2 falls to 1 and 0, and
    // only then 3 falls to 2, 1 and 0.
    EXPECT_EQ(left, (std::vector<std::pair<int, int>>{{1, 3}, {0, 3}, {0, 2}, {0, 1}, {0, 0}}));
    // The routine itself notices the last clearing's end at the next routine step.
    Frames(1);
    EXPECT_FALSE(slow.IsRunning());
    // Without warming the clones come straight from the templates, so their names lack the scene
    // copy's suffix.
    EXPECT_EQ(Live("Spark(Clone)") + Live("Smoke(Clone)"), 0);
    EXPECT_EQ(manager->Pools().size(), 2u) << "the pools stay registered";

    // Removing a pool while the routine walks them is safe: it walks a snapshot.
    first->FastDestroy(first->FastInstantiate());
    // The first pool was just given one cached object, so the new routine has something to clear
    // when that pool is removed under it.
    slow = manager->StartCoroutine(manager->CoDestroyPoolSlowly());
    FastPoolManager::DestroyPool(first);
    // The manager has dropped the pool and now the test does too, so the routine can rely only on
    // what it holds itself.
    first.reset();
    Frames(3);
    EXPECT_FALSE(slow.IsRunning());
}

} // namespace
