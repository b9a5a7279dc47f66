/*
 * Checks which hooks components receive, in what order and when, as objects are created, switched
 * on and off, reparented and destroyed. Recorder components push one string per hook into the
 * running fixture's event vector, which they reach through a static pointer. A test builds objects
 * with Make, steps time with Frame or Frames, and compares the exact sequence of strings. Actions
 * stored in a Recorder let a test create or destroy things from inside a hook. Creation hooks
 * record at once, so their entries must be compared or cleared before the part a test wants to see
 * alone.
 */
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace engine;

namespace {

using Events = std::vector<std::string>;

/// Notes every hook as "<object name>.<hook>" and runs an optional action in some of them.
struct Recorder : Component {
    SNAPFIT_OBJECT(Recorder)
public:
    // Static, so that clones and components made inside hooks record into the same vector without
    // being told of it. While it is null, hooks record nothing.
    static inline Events* events = nullptr;
    std::function<void(Recorder&)> onStart, onUpdate, onDisable, onDestroy;

    /// A copy runs, so an action may clear or replace itself.
    void Run(const std::function<void(Recorder&)>& action) {
        // An empty action tests false here and is skipped.
        if (auto copy = action) copy(*this);
    }
    // Reads the object's name at the time of the hook, so the component must still reach its
    // object even in OnDestroy.
    void Note(const char* what) {
        if (events) events->push_back(GetGameObject()->GetName() + "." + what);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override {
        // Recorded before the action runs, here and in the other hooks, so the hook's own entry
        // comes ahead of whatever the action sets off: "a.Update" and then "n.Awake".
        Note("Start");
        Run(onStart);
    }
    void Update() override {
        Note("Update");
        Run(onUpdate);
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override {
        Note("OnDisable");
        Run(onDisable);
    }
    void OnDestroy() override {
        Note("OnDestroy");
        Run(onDestroy);
    }
    void OnTransformParentChanged() override { Note("ParentChanged"); }
};

// Each ORDER value makes its own component type. A plain Recorder is expected to run between the
// types with orders -5 and 5.
template <int ORDER>
struct Ordered : Recorder {
    SNAPFIT_OBJECT(Ordered)
public:
    static constexpr int EXECUTION_ORDER = ORDER;
};

struct Quitter : Recorder {
    SNAPFIT_OBJECT(Quitter)
public:
    void OnApplicationQuit() override { Note("Quit"); }
};

/// Overrides no per-frame hook: the frame loop must never list it.
struct Quiet : Component {
    SNAPFIT_OBJECT(Quiet)
};

// Endless, so if a destroyed component did run it, its entries would show up in the comparison
// with an empty list. It holds the vector by reference, so the vector must outlive the routine.
Routine NoteFrames(Events& events) {
    for (;;) {
        events.push_back("routine step");
        co_yield nullptr;
    }
}

class Lifecycle : public testkit::Headless {
protected:
    Lifecycle() { Recorder::events = &events; }
    // This body runs before the events member and the base class are destroyed, so a hook fired
    // during the rest of the teardown finds null and not a dead vector.
    ~Lifecycle() override { Recorder::events = nullptr; }

    // On an active object, Awake and OnEnable are already in events when this returns, because
    // they run inside AddComponent.
    template <class T = Recorder>
    T* Make(const std::string& name, Transform* parent = nullptr) {
        return GameObject::Create(name, parent)->AddComponent<T>();
    }
    /// The events of one frame, then forgets them.
    Events Frame() {
        // Drops what was recorded before the frame, such as creation hooks. A test that cares
        // about those entries has to compare them before it calls Frame.
        events.clear();
        Frames(1);
        Events out = events;
        events.clear();
        return out;
    }
    Events events;
};

TEST_F(Lifecycle, HooksRunInOrderAndDestroyIsDeferred) {
    Recorder* r = Make("a");
    EXPECT_EQ(events, (Events{"a.Awake", "a.OnEnable"})) << "creation hooks run inside AddComponent";
    EXPECT_EQ(Frame(), (Events{"a.Start", "a.Update", "a.LateUpdate"}));
    EXPECT_EQ(Frame(), (Events{"a.Update", "a.LateUpdate"}));

    // The raw pointer says nothing about whether its target still lives. A Ref tests false once
    // the target is destroyed.
    Ref<Recorder> ref = r;
    world->Destroy(r->GetGameObject());
    // The second request for the same object must not add a second OnDisable or OnDestroy to the
    // frame below.
    world->Destroy(r->GetGameObject());
    EXPECT_TRUE(ref) << "a deferred destroy waits for the end of the frame";
    // The object still gets its Update and LateUpdate in the frame at whose end it goes.
    EXPECT_EQ(Frame(), (Events{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_EQ(Frame(), Events{});
}

TEST_F(Lifecycle, UpdatesFollowExecutionOrderAndQuietTypesAreNotListed) {
    Make<Ordered<5>>("late");
    Make<Ordered<-5>>("early");
    Make("middle");
    GameObject::Create("quiet")->AddComponent<Quiet>();
    EXPECT_FALSE(TypeOf<Quiet>().hasUpdate || TypeOf<Quiet>().hasLateUpdate);
    events.clear();
    // Each phase finishes for all components before the next begins, and within a phase the order
    // is -5, default, 5, although the objects were created as late, early, middle.
    EXPECT_EQ(Frame(), (Events{"early.Start", "middle.Start", "late.Start", "early.Update", "middle.Update",
                               "late.Update", "early.LateUpdate", "middle.LateUpdate", "late.LateUpdate"}));
}

TEST_F(Lifecycle, OrderHoldsWhenAComponentJoinsAfterOneWasDisabledBetweenFrames) {
    Make<Ordered<10>>("c");
    Recorder* d = Make<Ordered<10>>("d");
    // Lets c and d have their Start now, so that only b records one below.
    Frames(1);
    // The disabled entry stays in the update list as a hole until it is tidied; the newcomer
    // must still land in its place by order, not after the hole.
    d->SetEnabled(false);
    Make<Ordered<5>>("b");
    // By order, b at 5 comes before c at 10, although b joined last. The disabled d, also at 10,
    // records nothing.
    EXPECT_EQ(Frame(), (Events{"b.Start", "b.Update", "c.Update", "b.LateUpdate", "c.LateUpdate"}));
}

TEST_F(Lifecycle, InactiveObjectAwakesOnFirstActivationOnly) {
    GameObject* parent = GameObject::Create("p");
    GameObject* child = GameObject::Create("c", parent->GetTransform());
    // The child gets its own switch turned off besides the parent's, so both must be on again
    // before it counts as active.
    child->SetActive(false);
    parent->SetActive(false);
    parent->AddComponent<Recorder>();
    child->AddComponent<Recorder>();
    EXPECT_EQ(Frame(), Events{}) << "no hook at all before the object is active";

    child->SetActive(true);
    EXPECT_EQ(events, Events{}) << "still inside an inactive parent";
    parent->SetActive(true);
    // Switching on the parent reaches the child too, parent first, and each component gets its
    // Awake directly before its first OnEnable.
    EXPECT_EQ(events, (Events{"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable"}));
    events.clear();
    parent->SetActive(false);
    parent->SetActive(true);
    // The whole tree is disabled before any of it is enabled again, and Awake does not come a
    // second time.
    EXPECT_EQ(events, (Events{"p.OnDisable", "c.OnDisable", "p.OnEnable", "c.OnEnable"}));
    // Start was still owed: going off and on before the first frame neither loses it nor doubles
    // it.
    EXPECT_EQ(Frame(),
              (Events{"p.Start", "c.Start", "p.Update", "c.Update", "p.LateUpdate", "c.LateUpdate"}));
}

TEST_F(Lifecycle, AnotherParentIsToldToTheObjectsAwokenComponentsOnly) {
    Recorder* a = Make("a");
    Transform* p = GameObject::Create("p")->GetTransform();
    events.clear();
    a->GetTransform()->SetParent(p);
    a->GetTransform()->SetParent(p); // the same parent: no change
    EXPECT_EQ(events, (Events{"a.ParentChanged"}));
    // Moving to no parent is a change as well, so it is told like any other.
    a->GetTransform()->SetParent(nullptr, false);
    EXPECT_EQ(events, (Events{"a.ParentChanged", "a.ParentChanged"}));

    // Not awoken yet: an inactive object's component, and a clone placed under its parent
    // before its creation hooks run.
    GameObject* sleeper = GameObject::Create("s");
    sleeper->SetActive(false);
    sleeper->AddComponent<Recorder>();
    events.clear();
    // A real change, from no parent to p, yet the sleeping component must not hear of it.
    sleeper->GetTransform()->SetParent(p, false);
    // The copy records under the name "a(Clone)", and it sees only its creation hooks although it
    // ends up below p.
    world->Instantiate(*a->GetGameObject(), p);
    EXPECT_EQ(events, (Events{"a(Clone).Awake", "a(Clone).OnEnable"}));
}

TEST_F(Lifecycle, DisabledComponentSkipsFrameHooksButKeepsItsStartForLater) {
    Recorder* r = Make("a");
    // Switched off before its first frame, so Start has not run yet and must wait until the
    // component is enabled again.
    r->SetEnabled(false);
    events.clear();
    EXPECT_EQ(Frame(), Events{});
    r->SetEnabled(true);
    EXPECT_EQ(events, (Events{"a.OnEnable"}));
    EXPECT_EQ(Frame(), (Events{"a.Start", "a.Update", "a.LateUpdate"}));
    // Off and on between frames: the component stays in the update order but must not start anew.
    r->SetEnabled(false);
    r->SetEnabled(true);
    EXPECT_EQ(Frame(), (Events{"a.Update", "a.LateUpdate"})) << "Start runs once";
}

TEST_F(Lifecycle, ComponentAddedDuringUpdateStartsBeforeItsFirstUpdateNextFrame) {
    Recorder* a = Make("a");
    Frames(1);
    a->onUpdate = [](Recorder& self) {
        // Without this, every later frame would create another n. The lambda may drop its own
        // holder because Run calls a copy of it.
        self.onUpdate = nullptr;
        GameObject::Create("n")->AddComponent<Ordered<-100>>();
    };
    // The creation hooks of n run inside a's Update, but n gets no Start, Update or LateUpdate in
    // the frame that made it.
    EXPECT_EQ(Frame(), (Events{"a.Update", "n.Awake", "n.OnEnable", "a.LateUpdate"}));
    // From the next frame on, order -100 puts n ahead of a in both phases.
    EXPECT_EQ(Frame(), (Events{"n.Start", "n.Update", "a.Update", "n.LateUpdate", "a.LateUpdate"}));
}

TEST_F(Lifecycle, DestroyDuringUpdate) {
    Recorder* a = Make<Ordered<-1>>("a");
    Recorder* b = Make("b");
    Recorder* c = Make("c");
    Frames(1);
    // The action and the checks go through Refs because the objects of b and c are destroyed
    // before the test ends.
    Ref<Recorder> rb = b, rc = c;
    a->onUpdate = [&](Recorder& self) {
        self.onUpdate = nullptr;
        world->Destroy(rb->GetGameObject());
        world->DestroyImmediate(rc->GetGameObject());
    };
    // With order -1, a updates first. Its action removes c before c's turn, so c has no Update
    // entry, while b runs both frame hooks and goes at the end of the frame.
    EXPECT_EQ(Frame(), (Events{"a.Update", "c.OnDisable", "c.OnDestroy", "b.Update", "a.LateUpdate",
                               "b.LateUpdate", "b.OnDisable", "b.OnDestroy"}))
        << "the deferred one still runs this frame; the immediate one is gone at once";
    EXPECT_FALSE(rb);
    EXPECT_FALSE(rc);
    EXPECT_EQ(world->Objects().size(), 1u);
}

TEST_F(Lifecycle, DestroyInsideAStartOfTheSameFrame) {
    Recorder* a = Make<Ordered<-1>>("a");
    Recorder* b = Make("b");
    Ref<Recorder> rb = b;
    // Order -1 makes a start first, while b's Start is still waiting in the same frame. That Start
    // must be dropped, yet b was already awake and enabled, so its OnDisable and OnDestroy still
    // run.
    a->onStart = [&](Recorder&) { world->DestroyImmediate(rb->GetGameObject()); };
    events.clear();
    EXPECT_EQ(Frame(), (Events{"a.Start", "b.OnDisable", "b.OnDestroy", "a.Update", "a.LateUpdate"}));
    EXPECT_FALSE(rb);
}

// Each row destroys something from inside an OnDestroy; every hook must still run once.
struct NestedDestroyRow {
    const char* what;
    // Run from the OnDestroy of the child c, which is passed as self.
    std::function<void(World&, Recorder& self)> inOnDestroy;
    bool componentAlone; ///< The frame destroys the child's component (true) or the parent object.
    // The hook entries of the destroying frame, without those of Update and LateUpdate.
    Events expected;
};

class DestroyInsideOnDestroy : public Lifecycle, public ::testing::WithParamInterface<NestedDestroyRow> {};

// The tree is p with child c, plus an unrelated object. Each row destroys c's component or p's
// object, and c's OnDestroy then asks for one more destroy.
TEST_P(DestroyInsideOnDestroy, EveryHookRunsOnce) {
    const NestedDestroyRow& row = GetParam();
    Recorder* p = Make("p");
    Recorder* c = Make("c", p->GetTransform());
    Make("other");
    Frames(1);
    Ref<Recorder> rc = c;
    c->onDestroy = [&](Recorder& self) {
        // A second OnDestroy would then still record its entry, and so fail the comparison, but
        // would not repeat the nested destroy. The running lambda outlives this line because Run
        // works on a copy.
        self.onDestroy = nullptr;
        row.inOnDestroy(*world, self);
    };
    events.clear();
    // The cast gives both arms of the conditional a common pointer type.
    world->Destroy(row.componentAlone ? static_cast<Object*>(c) : p->GetGameObject());
    Frames(1);
    Events hooks;
    // The text "Update" also matches LateUpdate, so one test drops the entries of both frame
    // hooks.
    for (auto& e : events)
        if (e.find("Update") == std::string::npos) hooks.push_back(e);
    EXPECT_EQ(hooks, row.expected) << row.what;
    // One more frame, so that anything of the destroyed component left in a frame list would be
    // visited.
    Frames(1);
    EXPECT_FALSE(rc);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DestroyInsideOnDestroy,
    ::testing::Values(
        // A deferred destroy queued by a destroy hook is carried out in the same frame end.
        NestedDestroyRow{
            "deferred destroy of another object",
            [](World& w, Recorder&) { w.Destroy(FindObjectsOfType<Recorder>().back()->GetGameObject()); },
            true, Events{"c.OnDisable", "c.OnDestroy", "other.OnDisable", "other.OnDestroy"}},
        // The component alone goes; its hook then takes the whole object down at once.
        NestedDestroyRow{"immediate destroy of its own object",
                         [](World& w, Recorder& self) { w.DestroyImmediate(self.GetGameObject()); }, true,
                         Events{"c.OnDisable", "c.OnDestroy"}},
        // The parent goes; the child's hook destroys the parent, which is already going.
        NestedDestroyRow{"immediate destroy of the parent being destroyed",
                         [](World& w, Recorder& self) {
                             // The destroy of p is already under way, so this request adds
                             // nothing: p.OnDestroy comes once, after its child's.
                             w.DestroyImmediate(self.GetTransform()->Parent()->GetGameObject());
                         },
                         false, Events{"p.OnDisable", "c.OnDisable", "c.OnDestroy", "p.OnDestroy"}},
        // A child component's hook destroys its parent object while the component alone goes.
        NestedDestroyRow{"immediate destroy of the parent from a component going alone",
                         [](World& w, Recorder& self) {
                             // Here p was not going yet, so it goes down at once. Its hooks follow
                             // those of c, whose own hooks do not run again although c sits below
                             // p.
                             w.DestroyImmediate(self.GetTransform()->Parent()->GetGameObject());
                         },
                         true, Events{"c.OnDisable", "c.OnDestroy", "p.OnDisable", "p.OnDestroy"}}));

TEST_F(Lifecycle, DelayedDestroyWaitsForGameTime) {
    Recorder* r = Make("a");
    Ref<Recorder> ref = r;
    world->Destroy(r->GetGameObject(), 0.5f);
    // 29 frames come to about 0.483 s, just short of the delay of 0.5 s.
    Frames(29);
    EXPECT_TRUE(ref);
    Frames(1);
    EXPECT_FALSE(ref) << "30 frames of 1/60 s make the half second";
}

TEST_F(Lifecycle, DelayedDestroyOfAComponentLeavesItsObject) {
    Recorder* r = Make("a");
    GameObject* go = r->GetGameObject();
    Ref<GameObject> keep = go;
    world->Destroy(r, 0.1f);
    // Six frames of 1/60 s make the 0.1 s, after which only the component is gone.
    Frames(6);
    EXPECT_TRUE(keep);
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
}

TEST_F(Lifecycle, ChildrenGoWithTheirParentChildrenFirst) {
    Recorder* p = Make("p");
    Recorder* c = Make("c", p->GetTransform());
    Recorder* g = Make("g", c->GetTransform());
    Ref<GameObject> rc = c->GetGameObject();
    Ref<Transform> rg = g->GetTransform();
    events.clear();
    world->DestroyImmediate(p->GetGameObject());
    // Disabling runs from the parent down, destroying from the deepest child up, so a child's
    // OnDestroy runs before that of its parent.
    EXPECT_EQ(events, (Events{"p.OnDisable", "c.OnDisable", "g.OnDisable", "g.OnDestroy", "c.OnDestroy",
                              "p.OnDestroy"}));
    EXPECT_FALSE(rc);
    EXPECT_FALSE(rg);
    EXPECT_TRUE(world->Objects().empty());
}

TEST_F(Lifecycle, EngineCallsOnDestroyedObjectsDoNothing) {
    Recorder* r = Make("a");
    GameObject* go = r->GetGameObject();
    GameObject* live = GameObject::Create("live");
    // Pointers kept past the destroy, as a job or a stale raw pointer would.
    auto keepComponent = r->shared_from_this();
    world->DestroyImmediate(go);
    events.clear();

    EXPECT_EQ(go->AddComponent<Recorder>(), nullptr);
    go->SetActive(false);
    go->SetActive(true);
    r->SetEnabled(false);
    r->SetEnabled(true);
    EXPECT_FALSE(r->StartCoroutine(NoteFrames(events)));
    EXPECT_EQ(go->SendMessage("Anything"), 0);
    EXPECT_EQ(world->Instantiate(*go), nullptr);
    world->Destroy(go);
    world->DestroyImmediate(r);
    live->GetTransform()->SetParent(r->GetTransform());
    EXPECT_EQ(live->GetTransform()->Parent(), nullptr) << "a destroyed transform takes no children";
    EXPECT_EQ(r->GetGameObject(), go) << "a destroyed component still knows its (destroyed) object";
    EXPECT_TRUE(go->IsDestroyed());
    // Gives anything the refused calls might have queued the chance to run and leave an entry.
    Frames(2);
    EXPECT_EQ(events, Events{});
}

TEST_F(Lifecycle, AnObjectBeingDestroyedTakesNoNewComponentsOrChildren) {
    Recorder* r = Make("a");
    GameObject* outsider = GameObject::Create("outsider");
    // A non-null marker that is never dereferenced. Finding null afterwards proves that the hook
    // ran and that AddComponent returned null.
    Component* added = reinterpret_cast<Component*>(1);
    r->onDisable = [&](Recorder& self) {
        // Switching itself back on from its own disable hook brings nothing back to life.
        self.GetGameObject()->SetActive(false);
        self.GetGameObject()->SetActive(true);
    };
    r->onDestroy = [&](Recorder& self) {
        added = self.GetGameObject()->AddComponent<Recorder>();
        outsider->GetTransform()->SetParent(self.GetTransform());
    };
    world->DestroyImmediate(r->GetGameObject());
    EXPECT_EQ(added, nullptr);
    EXPECT_EQ(outsider->GetTransform()->Parent(), nullptr);
    EXPECT_FALSE(outsider->IsDestroyed());
    // The events were not cleared, so this is the object's whole life: one entry for each hook,
    // and none from the refused component.
    EXPECT_EQ(events, (Events{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
    Frames(2); // Nothing of the refused component may be left in the frame lists.
    EXPECT_EQ(world->Objects().size(), 1u);
}

/// Destroys itself, or its whole object, at once from one of its creation hooks.
struct SelfDestroyer : Component {
    SNAPFIT_OBJECT(SelfDestroyer)
public:
    // Static because the hooks run inside AddComponent, before the test has a pointer through
    // which it could set a field.
    static inline bool inAwake = true;
    static inline bool wholeObject = true;
    void Awake() override {
        if (inAwake) Go();
    }
    void OnEnable() override {
        if (!inAwake) Go();
    }
    void Go() {
        // The cast gives both arms the type Object*, so one call covers the object and the
        // component alone.
        World::Current().DestroyImmediate(wholeObject ? static_cast<Object*>(GetGameObject()) : this);
    }
};

TEST_F(Lifecycle, AComponentDestroyedAtOnceByItsOwnCreationIsNotHandedOut) {
    // Under AddressSanitizer a read of the freed component or object fails the test.
    for (bool inAwake : {true, false})
        for (bool wholeObject : {true, false}) {
            SCOPED_TRACE(std::string(inAwake ? "Awake" : "OnEnable") +
                         (wholeObject ? ", object" : ", itself"));
            SelfDestroyer::inAwake = inAwake;
            SelfDestroyer::wholeObject = wholeObject;
            GameObject* go = GameObject::Create("d");
            Ref<GameObject> ref = go;
            EXPECT_EQ(go->AddComponent<SelfDestroyer>(), nullptr);
            // The object survives only when the component destroyed just itself. AddComponent
            // returns null in both cases.
            EXPECT_EQ(static_cast<bool>(ref), !wholeObject);
            Frames(1);
            // Removes the surviving object, so that the check for an empty world after the loops
            // covers all four rounds.
            if (ref) world->DestroyImmediate(ref.Get());
        }
    EXPECT_TRUE(world->Objects().empty());
}

TEST_F(Lifecycle, ObjectsOfAnotherWorldOrTemplatesCannotBeDestroyedThroughThisOne) {
    // A template's object has no world: destroying it would break every later clone.
    auto inert = std::make_shared<GameObject>();
    world->Destroy(inert.get());
    world->DestroyImmediate(inert.get());
    Frames(1);
    EXPECT_FALSE(inert->IsDestroyed());
    // One error from each of the two calls: the deferred and the immediate destroy both refuse the
    // object.
    EXPECT_EQ(log.Count(LogLevel::Error, "not an object of the running scene"), 2) << log.All();
}

TEST_F(Lifecycle, QuitTellsEveryComponentThenDestroysEverything) {
    Make<Quitter>("a");
    Frames(1);
    events.clear();
    world->Quit();
    // The quit hook comes while the component is still enabled, and disabling and destroying
    // follow inside the same call.
    EXPECT_EQ(events, (Events{"a.Quit", "a.OnDisable", "a.OnDestroy"}));
    EXPECT_TRUE(world->Objects().empty());
}

} // namespace

namespace {

TEST_F(Lifecycle, AHookThatFailsAsTheWorldClosesIsLoggedAndTheOthersStillRun) {
    Make("a")->onDestroy = [](Recorder&) { throw std::runtime_error("out of paint"); };
    Make("b");
    Frames(1);
    events.clear();
    // The exception must not escape from the reset below. It is expected in the log instead, with
    // its own text at the end.
    log.ExpectError("a destroy hook failed while the world closed: out of paint");
    // Closes the world while the fixture still lives, so the hooks find a valid event vector to
    // record into.
    world.reset();
    // Looks for one entry and leaves the order open: what counts is that b's destroy hook ran in
    // spite of the exception from a's.
    EXPECT_NE(std::find(events.begin(), events.end(), "b.OnDestroy"), events.end())
        << ::testing::PrintToString(events);
}

} // namespace
