/*
 * Runs routines, jobs and JobSingleton lookups in a headless world and compares the notes they
 * leave in a list of events. A test starts a routine or job, steps the world with Frames, then
 * checks the order or count of the notes. The components reach the fixture's list through a static
 * pointer, set in the fixture's constructor and cleared in its destructor. The two kinds of start
 * differ: StartCoroutine runs the first step before it returns, while a job takes its first step
 * in the frame after Start.
 */
#include "platform/time/time.h"
#include "platform/world/job.h"
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

using Events = std::vector<std::string>;

/// Notes the frame loop's points, so a routine's steps can be placed among them.
struct Marker : Component {
    SNAPFIT_OBJECT(Marker)
public:
    // Shared by every Marker, so one created in the middle of a test notes into the same list as
    // the host. Null turns the noting off.
    static inline Events* events = nullptr;
    void Update() override {
        if (events) events->push_back("Update");
    }
    void LateUpdate() override {
        if (events) events->push_back("LateUpdate");
    }
};

class Routines : public testkit::Headless {
protected:
    Routines() {
        Marker::events = &events;
        host = GameObject::Create("host")->AddComponent<Marker>();
        Frames(1); // Past the host's Start.
        // Drops the notes of that first frame, so an expected list holds only what the test itself
        // causes.
        events.clear();
    }
    // The list is a member of this fixture, but the pointer is static and outlives it. It is
    // cleared here, before the members and the base class go, so a Marker still alive at that
    // point finds null and not a dead list.
    ~Routines() override { Marker::events = nullptr; }

    /// Notes each step as "<tag><n>" after yielding `wait` in between, `steps` times.
    Routine Steps(std::string tag, const Wait& wait, int steps) {
        // With steps = 1 and tag "s" this notes "s0", waits once, then notes "send". The tag is
        // taken by value and so lives in the coroutine's own frame, but `wait` is a reference: the
        // caller's object must exist for as long as the routine can still resume.
        for (int i = 0; i < steps; ++i) {
            events.push_back(tag + std::to_string(i));
            co_yield wait;
        }
        events.push_back(tag + "end");
    }
    Routine StepsOnNull(std::string tag, int steps) {
        // Yielding null takes one step a frame, so a count of 1000 gives a routine that is still
        // busy whenever a test here looks at it.
        for (int i = 0; i < steps; ++i) {
            events.push_back(tag + std::to_string(i));
            co_yield nullptr;
        }
        events.push_back(tag + "end");
    }
    /// The frame (0 = the first stepped by the test) at which each event was noted.
    int FramesUntil(const std::string& event, int limit = 200) {
        // Counts from 1, since it looks only after stepping: an event noted in the first frame
        // gives 1, and -1 means that `limit` frames went by without it. Older notes match as well,
        // so use a new tag or clear the list before waiting for the same event again.
        for (int i = 1; i <= limit; ++i) {
            Frames(1);
            if (std::find(events.begin(), events.end(), event) != events.end()) return i;
        }
        return -1;
    }

    Events events;
    Marker* host = nullptr;
};

TEST_F(Routines, FirstStepRunsAtOnceThenEachWaitResumesAtItsPointOfTheFrame) {
    const WaitForEndOfFrame endOfFrame;
    host->StartCoroutine(StepsOnNull("n", 1));
    host->StartCoroutine(Steps("e", endOfFrame, 1));
    // Both notes are there before any frame is stepped, because each StartCoroutine call runs its
    // routine up to the first co_yield.
    EXPECT_EQ(events, (Events{"n0", "e0"}));
    events.clear();
    Frames(1);
    // Next frame: after Update; end of frame: after LateUpdate (this very frame, as the
    // first step ran before it).
    EXPECT_EQ(events, (Events{"Update", "nend", "LateUpdate", "eend"}));
}

TEST_F(Routines, EndOfFrameYieldedAtTheEndOfAFrameWaitsForTheNextOne) {
    const WaitForEndOfFrame endOfFrame;
    host->StartCoroutine(Steps("e", endOfFrame, 3));
    events.clear();
    Frames(2);
    // "e0" was noted outside a frame and cleared. The wait yielded then ends with the first frame,
    // giving "e1"; the one yielded at that point must last a whole frame more, giving "e2". The
    // third wait is still open after two frames, so there is no "eend".
    EXPECT_EQ(events, (Events{"Update", "LateUpdate", "e1", "Update", "LateUpdate", "e2"}));
}

TEST_F(Routines, SecondsFollowScaledGameTime) {
    const WaitForSeconds quarter(0.25f);
    host->StartCoroutine(Steps("s", quarter, 1));
    EXPECT_EQ(FramesUntil("send"), 15) << "0.25 s at 60 frames a second";

    events.clear();
    // Each frame of 1/60 s now adds 1/120 s of game time, so 0.25 s needs 30 frames. At scale 0
    // below, a frame adds nothing and the search runs into its limit of 100.
    Time::SetTimeScale(0.5f);
    host->StartCoroutine(Steps("h", quarter, 1));
    EXPECT_EQ(FramesUntil("hend"), 30) << "at half speed it takes twice the frames";

    events.clear();
    Time::SetTimeScale(0.0f);
    host->StartCoroutine(Steps("z", quarter, 1));
    EXPECT_EQ(FramesUntil("zend", 100), -1) << "paused time never gets there";
}

TEST_F(Routines, ZeroSecondsStillWaitsForTheNextFrame) {
    const WaitForSeconds none(0.0f);
    host->StartCoroutine(Steps("z", none, 1));
    EXPECT_EQ(FramesUntil("zend"), 1);
}

TEST_F(Routines, OneSharedWaitPausesEveryRoutineForItsFullTime) {
    // One wait object serves both routines, so it can't hold the deadline itself: b's yield would
    // then move a's. Routine a yields at frame 0 and ends at frame 30; b yields at frame 15 and
    // ends at frame 45, which is 15 frames after a.
    static const WaitForSeconds shared(0.5f);
    host->StartCoroutine(Steps("a", shared, 1));
    Frames(15); // A quarter second later the second routine yields the same wait.
    host->StartCoroutine(Steps("b", shared, 1));
    EXPECT_EQ(FramesUntil("aend"), 15);
    EXPECT_EQ(FramesUntil("bend"), 15) << "b's half second counts from its own yield";
}

TEST_F(Routines, WaitingOnAnotherRoutineResumesWhenItEnds) {
    const WaitForSeconds tenth(0.1f);
    RoutineHandle inner = host->StartCoroutine(Steps("i", tenth, 2));
    // The lambda captures by reference and its coroutine reads those captures through the closure
    // object. It is therefore a named local that lives through all the frames below; a temporary
    // would be gone by the first resume.
    auto outer = [&](RoutineHandle other) -> Routine {
        events.push_back("o0");
        co_yield other;
        events.push_back("oend");
    };
    host->StartCoroutine(outer(inner));
    // The inner routine waits 0.1 s twice, 6 frames each time, which makes 12.
    EXPECT_EQ(FramesUntil("oend"), 12) << "two tenths of a second, the inner routine's time";
    const auto innerEnd = std::find(events.begin(), events.end(), "iend");
    const auto outerEnd = std::find(events.begin(), events.end(), "oend");
    // Both iterators point into the same vector and nothing is added between the two searches, so
    // comparing them compares the positions of the notes.
    EXPECT_LT(innerEnd, outerEnd) << "resumed right after the other ended, in the same frame";
}

TEST_F(Routines, StopWhenTheObjectIsDestroyedOrDeactivatedButNotWhenOnlyTheComponentIsDisabled) {
    // One way of taking a component out of play, applied while its routine runs, and whether the
    // routine should survive it. `act` is a std::function because the destroy rows capture the
    // fixture to reach its world.
    struct Row {
        const char* what;
        std::function<void(Marker*)> act;
        bool keepsRunning;
    };
    const Row rows[] = {
        {"component disabled", [](Marker* m) { m->SetEnabled(false); }, true},
        {"object deactivated", [](Marker* m) { m->GetGameObject()->SetActive(false); }, false},
        {"parent deactivated",
         [](Marker* m) { m->GetTransform()->Parent()->GetGameObject()->SetActive(false); }, false},
        {"object destroyed", [&](Marker* m) { world->Destroy(m->GetGameObject()); }, false},
        {"component destroyed", [&](Marker* m) { world->Destroy(m); }, false},
    };
    for (const Row& row : rows) {
        // Every row gets a fresh parent and child, so one row can switch the child off from above
        // and no row sees the state left by another.
        GameObject* parent = GameObject::Create("parent");
        auto* m = GameObject::Create("child", parent->GetTransform())->AddComponent<Marker>();
        RoutineHandle h = m->StartCoroutine(StepsOnNull("r", 1000));
        row.act(m);
        // Gives a destroy that is carried out later in the frame time to happen. After the destroy
        // rows `m` may point to nothing, so from here on only the handle is read, except where the
        // component is known to survive.
        Frames(2);
        EXPECT_EQ(h.IsRunning(), row.keepsRunning) << row.what;
        if (row.keepsRunning) {
            // Reactivation does not bring a stopped routine back, and stopping by hand works.
            m->StopCoroutine(h);
            Frames(1);
            EXPECT_FALSE(h.IsRunning()) << row.what;
        }
        world->DestroyImmediate(parent);
    }
}

TEST_F(Routines, RoutineThatDestroysItsOwnObjectTakesNoFurtherStep) {
    auto selfDestroy = [&](Marker* m) -> Routine {
        events.push_back("before");
        // This runs in the first step, so the object goes while StartCoroutine is still on the
        // stack. The co_yield below only suspends the routine; the test checks that nothing
        // resumes it. The caller must not use `m` after StartCoroutine returns.
        world->DestroyImmediate(m->GetGameObject());
        co_yield nullptr;
        events.push_back("after");
    };
    auto* m = GameObject::Create("doomed")->AddComponent<Marker>();
    RoutineHandle h = m->StartCoroutine(selfDestroy(m));
    Frames(2);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(std::count(events.begin(), events.end(), "after"), 0);
}

TEST_F(Routines, QuitFromInsideARoutineEndsEveryRoutineCleanly) {
    auto quitter = [&]() -> Routine {
        // Puts the Quit into a resumed step, so it happens while the world is stepping its
        // routines and a second one is still waiting.
        co_yield nullptr;
        world->Quit();
        co_yield nullptr;
        events.push_back("after quit");
    };
    host->StartCoroutine(quitter());
    RoutineHandle other = host->StartCoroutine(StepsOnNull("x", 1000));
    Frames(3);
    EXPECT_FALSE(other.IsRunning());
    EXPECT_EQ(std::count(events.begin(), events.end(), "after quit"), 0);
    EXPECT_EQ(world->GetRoutines().Count(), 0u);
}

// --- Jobs ----------------------------------------------------------------------------------

struct Worker : Component {
    SNAPFIT_OBJECT(Worker)
public:
    static inline Events* events = nullptr;
    JobHandle job;
    int steps = 0;
    bool killInStep = false;

    Routine Work() {
        // Has no end of its own: the job goes on until it is killed or the run ends, and `steps`
        // tells how many frames it got.
        for (;;) {
            ++steps;
            if (events) events->push_back("step " + std::to_string(steps));
            // Kills the job while this very coroutine is executing. The rest of the step still
            // runs, up to the co_yield, so the routine's frame has to stay valid until then. `job`
            // must be set before the first step.
            if (killInStep) job->Kill();
            // The job keeps this component alive after its object is gone.
            if (events && IsDestroyed()) events->push_back(GetGameObject()->GetName() + " gone");
            co_yield nullptr;
        }
    }
};

class Jobs : public testkit::Headless {
protected:
    Jobs() { Worker::events = &events; }
    ~Jobs() override { Worker::events = nullptr; }
    Events events;
};

TEST_F(Jobs, FirstStepComesOnTheNextFrameAndKillEndsIt) {
    auto* w = GameObject::Create("w")->AddComponent<Worker>();
    w->job = Job::Make(w, w->Work());
    EXPECT_FALSE(w->job->IsStarted());
    w->job->Start();
    w->job->Start(); // Twice does nothing.
    EXPECT_EQ(w->steps, 0) << "no step inside Start";
    Frames(1);
    // If the second Start had queued the job again, this frame would have made two steps.
    EXPECT_EQ(w->steps, 1);
    Frames(2);
    EXPECT_EQ(w->steps, 3);
    w->job->Kill();
    EXPECT_FALSE(w->job->IsRunning());
    Frames(2);
    EXPECT_EQ(w->steps, 3);
}

TEST_F(Jobs, KillFromInsideItsOwnStep) {
    auto* w = GameObject::Create("w")->AddComponent<Worker>();
    w->killInStep = true;
    w->job = Job::Make(w, w->Work());
    w->job->Start();
    Frames(3);
    EXPECT_EQ(w->steps, 1);
    EXPECT_FALSE(w->job->IsRunning());
}

TEST_F(Jobs, KilledBeforeStartNeverRuns) {
    auto* w = GameObject::Create("w")->AddComponent<Worker>();
    w->job = Job::Make(w, w->Work());
    // The kill has to be remembered, since the Start that follows must not bring the job to life.
    w->job->Kill();
    w->job->Start();
    Frames(2);
    EXPECT_EQ(w->steps, 0);
}

TEST_F(Jobs, AJobOutlivesAndKeepsAliveTheComponentThatMadeIt) {
    auto* w = GameObject::Create("maker")->AddComponent<Worker>();
    JobHandle job = Job::Make(w, w->Work());
    job->Start();
    Frames(1);
    // A Ref reads as empty once its target is destroyed, even though the job still holds the
    // component's memory.
    Ref<Worker> ref = w;
    world->DestroyImmediate(w->GetGameObject());
    EXPECT_FALSE(ref) << "destroyed for everyone else";
    Frames(2);
    EXPECT_TRUE(job->IsRunning());
    // The frame before the destroy notes only its step; the two frames after it note "maker gone"
    // once each.
    EXPECT_EQ(std::count(events.begin(), events.end(), "maker gone"), 2)
        << "the routine still reads its component and object safely";
    job->Kill();
    Frames(1); // Frees the routine, and with it the component.
    EXPECT_EQ(world->GetRoutines().Count(), 0u);
}

// --- JobSingleton ----------------------------------------------------------------------------

struct Controller : Component {
    SNAPFIT_OBJECT(Controller)
};

struct AskOnDestroy : Component {
    SNAPFIT_OBJECT(AskOnDestroy)
public:
    // Starts as a marker that is not null and is never dereferenced. A null seen later thus proves
    // that OnDestroy ran and that the lookup gave nothing.
    Controller* seen = reinterpret_cast<Controller*>(1);
    void OnDestroy() override { seen = JobSingleton<Controller>::Instance(); }
};

struct SelfRegistering : Component {
    SNAPFIT_OBJECT(SelfRegistering)
public:
    // Registers on waking, so the order in which components wake decides which one is stored.
    void Awake() override { JobSingleton<SelfRegistering>::Register(this); }
};

using JobSingletons = testkit::Headless;

TEST_F(JobSingletons, FindsOneInTheSceneOrMakesOneNamedAfterTheType) {
    auto* placed = GameObject::Create("placed")->AddComponent<Controller>();
    EXPECT_EQ(JobSingleton<Controller>::Instance(), placed);
    EXPECT_EQ(JobSingleton<Controller>::Instance(), placed) << "stored, not searched again";
    GameObject::Create("second")->AddComponent<Controller>();
    EXPECT_EQ(JobSingleton<Controller>::Instance(), placed);
}

TEST_F(JobSingletons, MakesOneWhenTheSceneHasNone) {
    Controller* made = JobSingleton<Controller>::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetGameObject()->GetName(), "Controller");
    EXPECT_EQ(world->Objects().size(), 1u);
}

TEST_F(JobSingletons, TheStoredInstanceIsTheOneThatRegisteredFirst) {
    auto* first = GameObject::Create("first")->AddComponent<SelfRegistering>();
    GameObject::Create("second")->AddComponent<SelfRegistering>();
    EXPECT_EQ(JobSingleton<SelfRegistering>::Instance(), first);
}

TEST_F(JobSingletons, NothingOnceDestroyedOrQuitting) {
    auto* placed = GameObject::Create("placed")->AddComponent<Controller>();
    // This lookup stores `placed`. Destroying the stored instance then closes the type for the
    // rest of the run: `late` is in the scene below, yet it is not returned.
    ASSERT_EQ(JobSingleton<Controller>::Instance(), placed);
    world->DestroyImmediate(placed->GetGameObject());
    EXPECT_EQ(JobSingleton<Controller>::Instance(), nullptr);
    GameObject::Create("late")->AddComponent<Controller>();
    EXPECT_EQ(JobSingleton<Controller>::Instance(), nullptr) << "for the rest of the run";
    EXPECT_EQ(world->Objects().size(), 1u) << "and nothing is made";
}

TEST_F(JobSingletons, NothingWhileQuittingAndANewWorldStartsAfresh) {
    auto* asker = GameObject::Create("asker")->AddComponent<AskOnDestroy>();
    // Holds the component's memory past the end of its object, so `seen` can still be read after
    // the world has destroyed it.
    auto keep = asker->shared_from_this();
    world->Quit();
    EXPECT_EQ(asker->seen, nullptr) << "a lookup while quitting makes nothing";
    EXPECT_TRUE(world->Objects().empty());

    // The old world is destroyed completely before the new one is built. Assigning directly would
    // construct the second while the first still existed.
    world.reset();
    world = std::make_unique<World>();
    EXPECT_NE(JobSingleton<Controller>::Instance(), nullptr);
}

TEST_F(JobSingletons, NothingWhileTheWorldIsTornDown) {
    auto* asker = GameObject::Create("asker")->AddComponent<AskOnDestroy>();
    auto keep = asker->shared_from_this();
    world.reset();
    EXPECT_EQ(asker->seen, nullptr) << "hooks run by the teardown make nothing new";
}

} // namespace
