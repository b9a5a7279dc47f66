/*
 * Drives the tick manager through simulated frames and checks which objects are ticked, in what
 * order and with what frame time. Tickers append their label to a vector reached through a
 * file-level pointer; the fixture aims that pointer at its own vector, and its frame helper clears
 * the vector, runs one frame and returns what was written. Order comes from groups keyed by GetId,
 * so subclasses differ mainly in the id they return. Tests that want a plain manager create it
 * before the first tickable, because a tickable that finds none triggers a lookup that builds one
 * from a resource or logs an error.
 */
#include "core/tick_manager/tick_manager.h"
#include "core/tick_manager/tickable_behaviour.h"
#include "platform/assets/asset_store.h"
#include "platform/object/reflect.h"
#include "testkit/engine/headless.h"

#include <functional>
#include <string>
#include <vector>

using namespace engine;
using Orvel::Core::Runtime::TickManager::TickableBehaviour;
using Orvel::Core::Runtime::TickManager::TickManager;

namespace {

// Null except while a TickManagerTest is alive, which is why the tick checks it before writing.
std::vector<std::string>* journal = nullptr;

// Writes its label into the journal on every tick; `onTick` lets a row act mid-dispatch.
class Ticker : public TickableBehaviour {
    SNAPFIT_OBJECT(Ticker)
public:
    std::string label;
    std::function<void(Ticker&)> onTick;
    std::vector<float> dts;
    // Exposes the inherited isAdded flag, so tests can tell being registered from merely being
    // enabled.
    bool Registered() const { return isAdded; }
    void OnTickableUpdated(float dt) override {
        if (journal) journal->push_back(label);
        dts.push_back(dt);
        // The callback is moved to a local and the member cleared before the call. That makes it
        // run once, and it stays alive on the stack even if the action disables or removes this
        // ticker. A moved-from std::function has no guaranteed state, hence the explicit nullptr.
        if (onTick) {
            auto once = std::move(onTick);
            onTick = nullptr;
            once(*this);
        }
    }
};
// Two more classes that keep GetId: they share Ticker's group.
class OtherTicker final : public Ticker {
    SNAPFIT_OBJECT(OtherTicker)
};
class ThirdTicker final : public Ticker {
    SNAPFIT_OBJECT(ThirdTicker)
};
// Groups of their own, with ids whose numeric order is the reverse of first registration.
class GroupB final : public Ticker {
    SNAPFIT_OBJECT(GroupB)
public:
    // The ids are 7 here, 3 for GroupA and 9 for GroupNew. Tests add GroupB before GroupA, so a
    // walk sorted by id would visit them the other way round and fail.
    int GetId() override { return 7; }
};
class GroupA final : public Ticker {
    SNAPFIT_OBJECT(GroupA)
public:
    int GetId() override { return 3; }
};
class GroupNew final : public Ticker {
    SNAPFIT_OBJECT(GroupNew)
public:
    int GetId() override { return 9; }
};

} // namespace

// Lets the scene files below name "Ticker" as a component type; the second argument is its base
// class. The group classes are created from code alone and need no such line.
SNAPFIT_REGISTER(Ticker, Orvel::Core::Runtime::TickManager::TickableBehaviour) {}

namespace {

using Journal = std::vector<std::string>;

template <class T>
T* Add(const std::string& label) {
    // Registration has already happened when AddComponent returns, so the label is set afterwards.
    // That is early enough even for an object added mid-dispatch, since the walk cannot go on
    // until the action returns.
    auto* t = GameObject::Create(label)->AddComponent<T>();
    t->label = label;
    return t;
}

class TickManagerTest : public testkit::Headless {
protected:
    TickManagerTest() { journal = &ticks; }
    ~TickManagerTest() override { journal = nullptr; }

    TickManager* MakeManager() { return GameObject::Create("ticks")->AddComponent<TickManager>(); }
    /// The labels ticked during one frame.
    Journal Frame(float dt = 1.0f / 60.0f) {
        // Clearing first means the result holds this frame's ticks alone, and returning a copy
        // lets a test compare two frames.
        ticks.clear();
        Frames(1, dt);
        return ticks;
    }

    Journal ticks;
};

TEST_F(TickManagerTest, ClassesThatKeepGetIdShareOneGroupTickedInEnableOrder) {
    TickManager* manager = MakeManager();
    Add<OtherTicker>("c");
    Add<Ticker>("a");
    Add<ThirdTicker>("b");
    EXPECT_EQ(Frame(), (Journal{"c", "a", "b"}));
    // The second frame shows that the order is stable and that ticking does not rearrange the
    // group.
    EXPECT_EQ(Frame(), (Journal{"c", "a", "b"}));
    ASSERT_EQ(manager->TickableDict().size(), 1u);
    EXPECT_EQ(manager->TickableDict().begin()->second.size(), 3u);
}

TEST_F(TickManagerTest, GroupsTickInTheOrderTheirIdsWereFirstRegistered) {
    MakeManager();
    Add<GroupB>("b1");
    Add<GroupA>("a1");
    Add<GroupB>("b2");
    Add<GroupA>("a2");
    // Id 7 is registered first by b1 and id 3 second by a1; b2 and a2 then join existing groups.
    // The result is neither the order of creation (b1, a1, b2, a2) nor ascending ids (a1 first).
    EXPECT_EQ(Frame(), (Journal{"b1", "b2", "a1", "a2"}));
}

TEST_F(TickManagerTest, DisablingUnregistersAndEnablingAgainAppends) {
    TickManager* manager = MakeManager();
    Ticker* a = Add<Ticker>("a");
    Add<Ticker>("b");
    Add<Ticker>("c");
    EXPECT_EQ(a->GetListIndex(), 0);
    a->SetEnabled(false);
    EXPECT_FALSE(a->Registered());
    EXPECT_EQ(Frame(), (Journal{"b", "c"}));
    a->SetEnabled(true);
    // When a left index 0, b and c moved down to 0 and 1, so a comes back at 2 instead of
    // regaining its old place.
    EXPECT_EQ(a->GetListIndex(), 2);
    EXPECT_EQ(Frame(), (Journal{"b", "c", "a"}));
    // Destroying goes through disabling: the group forgets it.
    world->Destroy(a->GetGameObject());
    // The destroy is deferred, so one frame passes before the journal is checked.
    Frames(1);
    EXPECT_EQ(Frame(), (Journal{"b", "c"}));
    EXPECT_EQ(manager->TickableDict().begin()->second.size(), 2u);
}

TEST_F(TickManagerTest, AnEmptiedGroupIsSkippedAndKeepsItsPlace) {
    TickManager* manager = MakeManager();
    GroupB* b = Add<GroupB>("b");
    Add<GroupA>("a");
    b->SetEnabled(false);
    EXPECT_EQ(Frame(), (Journal{"a"}));
    // The key stays with an empty list. If it were dropped, b2 would register id 7 anew behind id
    // 3 and the last frame would read a, b2.
    ASSERT_EQ(manager->TickableDict().count(7), 1u);
    EXPECT_TRUE(manager->TickableDict().at(7).empty());
    Add<GroupB>("b2");
    EXPECT_EQ(Frame(), (Journal{"b2", "a"}));
}

TEST_F(TickManagerTest, TheDispatchWalksItsListsLive) {
    // Group G (Ticker's) holds t0..t3, group H (GroupB) holds h0; the row's action runs once,
    // from t1's first tick.
    struct Row {
        const char* what;
        std::function<void(std::vector<Ticker*>&)> action;
        Journal first;  // the frame of the action
        Journal second; // the next one
    };
    // The walk goes by index and sees changes at once. When t1 removes itself at index 1, t2
    // slides into 1 while the walk moves on to 2, which is now t3. Removing t0 has the same
    // effect: t1 drops to 0, t2 to 1, and t3 is next. Additions land ahead of the walk, so they
    // are reached in the same frame.
    const std::vector<Row> rows = {
        {"removing the current object passes over the next one",
         [](std::vector<Ticker*>& t) { t[1]->SetEnabled(false); },
         {"t0", "t1", "t3", "h0"},
         {"t0", "t2", "t3", "h0"}},
        {"removing an earlier object passes over the one that moves into place",
         [](std::vector<Ticker*>& t) { t[0]->SetEnabled(false); },
         {"t0", "t1", "t3", "h0"},
         {"t1", "t2", "t3", "h0"}},
        {"removing a later object only drops that one",
         [](std::vector<Ticker*>& t) { t[3]->SetEnabled(false); },
         {"t0", "t1", "t2", "h0"},
         {"t0", "t1", "t2", "h0"}},
        {"an object added to the group being walked is ticked in the same frame",
         [](std::vector<Ticker*>&) { Add<Ticker>("n"); },
         {"t0", "t1", "t2", "t3", "n", "h0"},
         {"t0", "t1", "t2", "t3", "n", "h0"}},
        {"an object added to a later group is ticked in the same frame",
         [](std::vector<Ticker*>&) { Add<GroupB>("n"); },
         {"t0", "t1", "t2", "t3", "h0", "n"},
         {"t0", "t1", "t2", "t3", "h0", "n"}},
        {"a new group registered during the dispatch is reached in the same frame",
         [](std::vector<Ticker*>&) { Add<GroupNew>("n"); },
         {"t0", "t1", "t2", "t3", "h0", "n"},
         {"t0", "t1", "t2", "t3", "h0", "n"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Ends the previous row's world before the next is built. A single assignment would
        // construct the new world while the old one still existed.
        world = nullptr;
        world = std::make_unique<World>();
        MakeManager();
        std::vector<Ticker*> t;
        for (int i = 0; i < 4; ++i) t.push_back(Add<Ticker>("t" + std::to_string(i)));
        Add<GroupB>("h0");
        // Capturing by reference is fine because row and t outlive both frames. The callback
        // clears itself, so the second frame shows the lasting effect of the action without
        // repeating it.
        t[1]->onTick = [&row, &t](Ticker&) { row.action(t); };
        EXPECT_EQ(Frame(), row.first);
        EXPECT_EQ(Frame(), row.second);
    }
}

TEST_F(TickManagerTest, EveryObjectGetsTheFrameTimeOfItsFrame) {
    MakeManager();
    std::vector<Ticker*> all = {Add<Ticker>("a"), Add<GroupB>("b"), Add<Ticker>("c")};
    Frame(0.05f);
    Frame(0.01f);
    // Compared exactly: the frame time must reach both groups unaltered, once per frame and in
    // order.
    for (Ticker* t : all) EXPECT_EQ(t->dts, (std::vector<float>{0.05f, 0.01f})) << t->label;
}

TEST_F(TickManagerTest, WithoutAManagerTheUpdateManagerResourceMakesOneThatOutlivesSceneLoads) {
    // The project's own resource: the scene holds no manager, so the first tickable makes one.
    ASSERT_EQ(TickManager::Instance(), nullptr);
    Ticker* first = Add<Ticker>("first");
    TickManager* manager = TickManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetGameObject()->GetName(), "Orvel.Core.Runtime.TickManager.TickManager");
    EXPECT_TRUE(first->Registered());
    // Saved now because the first ticker is destroyed with its scene, while the id is still needed
    // as the dictionary key.
    const int shared = first->GetId();
    EXPECT_EQ(Frame(), (Journal{"first"}));
    EXPECT_TRUE(log.Lines().empty()) << log.All();

    // Scene files name the kit's types; the next scene brings a copy of the manager.
    UseTempAssets();
    WriteFile("scenes/a.json",
              R"({ "objects": [ { "name": "plain", "components": [ { "type": "TickableBehaviour" } ] },
        { "name": "mine", "components": [ { "type": "Ticker" } ] } ] })");
    WriteFile("scenes/b.json",
              R"({ "objects": [ { "name": "copy", "components": [ { "type": "TickManager" } ] },
        { "name": "mine", "components": [ { "type": "Ticker" } ] } ] })");
    ASSERT_TRUE(world->LoadScene("scenes/a.json")) << world->LastLoadError();
    EXPECT_EQ(TickManager::Instance(), manager);
    // Two entries are the plain TickableBehaviour and the Ticker from the scene file, which share
    // an id; three would mean the first ticker had stayed registered.
    EXPECT_EQ(manager->TickableDict().at(shared).size(), 2u) << "the first tickable went with its scene";

    ASSERT_TRUE(world->LoadScene("scenes/b.json")) << world->LastLoadError();
    // This frame carries out the copy's deferred removal and gives the new ticker its single tick.
    Frames(1);
    EXPECT_EQ(TickManager::Instance(), manager);
    EXPECT_EQ(FindObjectsOfType<TickManager>().size(), 1u) << "the copy removed itself";
    EXPECT_EQ(manager->TickableDict().at(shared).size(), 1u);
    auto* mine = FindObjectOfType<Ticker>();
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->Registered());
    EXPECT_EQ(mine->dts.size(), 1u) << "ticked by the kept manager";
}

TEST_F(TickManagerTest, WithNoManagerAndNoTemplateATickableIsNotTickedAndLeavesQuietly) {
    // The temporary asset folder holds no manager template, so the lookup made by the ticker
    // fails.
    UseTempAssets();
    Ticker* t = Add<Ticker>("t");
    EXPECT_FALSE(t->Registered());
    EXPECT_EQ(log.Count(LogLevel::Error,
                        "Cannot find prefab of Orvel.Core.Runtime.TickManager.TickManager! Put prefab "
                        "ofOrvel.Core.Runtime.TickManager.TickManager into Resources folder"),
              1);
    EXPECT_TRUE(Frame().empty());
    // Not registered: disabling and destroying make no call to a manager.
    t->SetEnabled(false);
    world->DestroyImmediate(t->GetGameObject());
    EXPECT_EQ(TickManager::Instance(), nullptr);
}

TEST_F(TickManagerTest, TickablesOutlivingTheirManagerUnregisterSafely) {
    TickManager* manager = MakeManager();
    Ticker* t = Add<Ticker>("t");
    Add<Ticker>("u");
    // Quitting destroys objects in creation order: the manager before its tickables.
    world->DestroyImmediate(manager->GetGameObject());
    t->SetEnabled(false);
    EXPECT_FALSE(t->Registered());
    // Covers the second way out: u is still enabled here and goes down with the world, after its
    // manager, whereas t was disabled by hand.
    world->Quit();
    EXPECT_TRUE(log.Lines().empty()) << log.All();
}

} // namespace
