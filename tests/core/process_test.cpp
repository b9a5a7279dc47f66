/*
 * Checks the order in which a process manager calls its processes. Scripted processes write each
 * call into a shared journal, and the tests compare the whole sequence after launches, update
 * passes and pauses. A launch notes OnBegin at once, so most tests clear the journal after
 * launching and keep only the pass under study. State changes in the middle of a pass come from
 * functions that a test plugs into a process's own hooks. The last test runs the manager inside a
 * scene, where a component feeds it the frame time.
 */
#include "core/process/process_manager.h"
#include "core/process/process_rythmer.h"
#include "platform/assets/asset_store.h"
#include "testkit/engine/headless.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Orvel::Core::Runtime::Process;

namespace {

// Records every call as "name:Call" so a test can read the order of a whole pass.
class Probe final : public Process {
public:
    // The journal is held by reference, so several probes write into one list and their calls
    // interleave in true order. It must outlive every call that notes something.
    Probe(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}

    std::function<void(Probe&)> onUpdate;
    std::function<void(Probe&)> onTerminate;
    // Sets the state directly instead of launching again, so a test can undo a termination while
    // the manager is still handling it.
    void Revive() { SetState(ProcessState::STARTED); }
    void Note(const std::string& what) { journal_.push_back(name_ + ":" + what); }

    // The call is noted before the hook runs, so whatever the hook sets off, such as another
    // process's OnBegin, appears after this Update in the journal.
    void Update(float dt) override {
        Note("Update");
        lastDt = dt;
        if (onUpdate) onUpdate(*this);
    }
    void Pause(bool isPause) override { Note(isPause ? "Pause" : "Resume"); }
    void OnBegin() override { Note("OnBegin"); }
    void OnTerminate() override {
        Note("OnTerminate");
        if (onTerminate) onTerminate(*this);
    }
    float lastDt = 0;

private:
    std::string name_;
    std::vector<std::string>& journal_;
};

// GoogleTest builds a new fixture for each test, so no process or journal entry carries over.
class ProcessTest : public ::testing::Test {
protected:
    std::shared_ptr<Probe> Make(const std::string& name) { return std::make_shared<Probe>(name, journal); }
    std::vector<std::shared_ptr<Process>> Listed() const { return manager.Processes(); }
    using Journal = std::vector<std::string>;

    ProcessManager manager;
    Journal journal;
};

TEST_F(ProcessTest, TerminationRunsHooksInItsPassAndLaunchesFollowUpsAtTheEnd) {
    auto a = Make("a");
    auto b = Make("b");
    auto f1 = Make("f1");
    auto f2 = Make("f2");
    a->Attached().push_back(f1);
    a->Attached().push_back(f2);
    a->AddTerminateCallback([&] { journal.push_back("callback1"); });
    a->AddTerminateCallback([&] { journal.push_back("callback2"); });
    a->onUpdate = [](Probe& p) { p.Terminate(); };
    manager.LaunchProcess(a);
    manager.LaunchProcess(b);
    journal.clear();

    manager.UpdateProcesses(0.5f);
    // The hook and both callbacks of a finish before b is updated, while the follow-ups begin only
    // after b. They get no Update in this pass; their first comes in the next one.
    EXPECT_EQ(journal, (Journal{"a:Update", "a:OnTerminate", "callback1", "callback2", "b:Update",
                                "f1:OnBegin", "f2:OnBegin"}));
    // The survivor first, then the follow-ups in attachment order.
    EXPECT_EQ(Listed(), (std::vector<std::shared_ptr<Process>>{b, f1, f2}));
    EXPECT_EQ(f1->State(), ProcessState::STARTED);
    EXPECT_EQ(f2->State(), ProcessState::STARTED);
    EXPECT_EQ(a->State(), ProcessState::TERMINATED);

    journal.clear();
    manager.UpdateProcesses(0.25f);
    EXPECT_EQ(journal, (Journal{"b:Update", "f1:Update", "f2:Update"}));
    EXPECT_FLOAT_EQ(f2->lastDt, 0.25f);
}

TEST_F(ProcessTest, ACancelledProcessIsDroppedWithoutHooksAndItsFollowUpsNeverStart) {
    auto a = Make("a");
    auto follow = Make("follow");
    a->Attached().push_back(follow);
    a->AddTerminateCallback([&] { journal.push_back("callback"); });
    a->onUpdate = [](Probe& p) { p.Cancel(); };
    manager.LaunchProcess(a);
    journal.clear();

    manager.UpdateProcesses(0.1f);
    // The second pass shows that the cancelled process is really gone: a would note another Update
    // if it were still listed.
    manager.UpdateProcesses(0.1f);
    EXPECT_EQ(journal, (Journal{"a:Update"}));
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(follow->State(), ProcessState::CREATED);
}

TEST_F(ProcessTest, ATerminateCallbackThatRevivesKeepsTheProcessButStillLaunchesFollowUps) {
    // Revived from OnTerminate, and from the callback: both happen before the state is read again.
    const std::vector<std::function<void(Probe&, std::function<void()>&)>> revivers = {
        [](Probe& p, std::function<void()>&) { p.onTerminate = [](Probe& q) { q.Revive(); }; },
        [](Probe& p, std::function<void()>& callback) { callback = [&p] { p.Revive(); }; },
    };
    for (size_t row = 0; row < revivers.size(); ++row) {
        SCOPED_TRACE(row);
        // Each row has its own manager, because the revived process and its follow-up are still
        // listed when the row ends.
        ProcessManager local;
        auto a = Make("a");
        auto follow = Make("follow");
        a->Attached().push_back(follow);
        std::function<void()> callback;
        revivers[row](*a, callback);
        // Only the second row fills the callback; the first revives through the OnTerminate hook
        // and leaves it empty.
        if (callback) a->AddTerminateCallback(callback);
        int updates = 0;
        a->onUpdate = [&updates](Probe& p) {
            // Terminates on the first Update only. Otherwise the second pass would end the process
            // again.
            if (++updates == 1) p.Terminate();
        };
        local.LaunchProcess(a);
        local.UpdateProcesses(0.1f);
        EXPECT_EQ(a->State(), ProcessState::STARTED);
        EXPECT_EQ(local.Processes(), (std::vector<std::shared_ptr<Process>>{a, follow}));
        local.UpdateProcesses(0.1f);
        EXPECT_EQ(updates, 2) << "the revived process is still updated";
    }
}

TEST_F(ProcessTest, PauseReachesOnlyRunningProcessesAndUpdatesGoOn) {
    auto running = Make("running");
    auto ending = Make("ending");
    auto dropped = Make("dropped");
    for (auto& p : {running, ending, dropped}) manager.LaunchProcess(p);
    // Set by the owner between passes: each still gets one more Update before it is ended.
    ending->Terminate();
    dropped->Cancel();
    journal.clear();

    manager.PauseProcesses(true);
    EXPECT_EQ(journal, (Journal{"running:Pause"}));

    journal.clear();
    // The pause is still in force here, yet running is updated: the manager passes the pause on
    // and leaves it to the process to act on it.
    manager.UpdateProcesses(0.1f);
    EXPECT_EQ(journal, (Journal{"running:Update", "ending:Update", "ending:OnTerminate", "dropped:Update"}));
    EXPECT_EQ(Listed(), (std::vector<std::shared_ptr<Process>>{running}));

    journal.clear();
    manager.PauseProcesses(false);
    EXPECT_EQ(journal, (Journal{"running:Resume"}));
}

TEST_F(ProcessTest, AProcessLaunchedDuringAPassIsUpdatedByThatPass) {
    auto a = Make("a");
    auto late = Make("late");
    a->onUpdate = [&](Probe&) {
        // Launching moves late out of CREATED, so this check keeps a further Update of a from
        // launching it twice.
        if (late->State() == ProcessState::CREATED) manager.LaunchProcess(late);
    };
    manager.LaunchProcess(a);
    journal.clear();
    manager.UpdateProcesses(0.1f);
    // Unlike an attached follow-up, which waits for the next pass, a process launched from within
    // an Update joins the pass under way.
    EXPECT_EQ(journal, (Journal{"a:Update", "late:OnBegin", "late:Update"}));
}

TEST_F(ProcessTest, FollowUpChainsRunOneLinkPerPass) {
    // a -> b -> c: each link ends in its first Update.
    auto a = Make("a");
    auto b = Make("b");
    auto c = Make("c");
    a->Attached().push_back(b);
    b->Attached().push_back(c);
    for (auto& p : {a, b, c}) p->onUpdate = [](Probe& q) { q.Terminate(); };
    manager.LaunchProcess(a);
    // Pass 1 ends a and begins b, pass 2 ends b and begins c, pass 3 ends c and leaves the list
    // empty.
    for (int pass = 0; pass < 3; ++pass) manager.UpdateProcesses(0.1f);
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(journal, (Journal{"a:OnBegin", "a:Update", "a:OnTerminate", "b:OnBegin", "b:Update",
                                "b:OnTerminate", "c:OnBegin", "c:Update", "c:OnTerminate"}));
}

// The rythmer, placed from scene data, drives its manager with the frame time only when asked.
class ProcessRythmerTest : public testkit::Headless {};

TEST_F(ProcessRythmerTest, DrivesItsManagerWithTheFrameTimeOnlyWithEngineTime) {
    struct Row {
        const char* useEngineTime;
        int updates; // after three frames
    };
    const Row rows[] = {{"true", 3}, {"false", 0}};
    UseTempAssets();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.useEngineTime);
        WriteFile("scenes/rythmer.json", std::string(R"({ "objects": [ { "name": "r", "components": [
            { "type": "ProcessRythmer", "useEngineTime": )") +
                                             row.useEngineTime + " } ] } ] }");
        // Both rows write to the same path, so the store is cleared to make the second load read
        // the new flag.
        engine::AssetStore::Get().Clear();
        ASSERT_TRUE(world->LoadScene("scenes/rythmer.json")) << world->LastLoadError();
        auto* rythmer = engine::FindObjectOfType<ProcessRythmer>();
        ASSERT_NE(rythmer, nullptr);
        std::vector<std::string> local;
        auto probe = std::make_shared<Probe>("p", local);
        rythmer->ProcessManager().LaunchProcess(probe);
        Frames(3, 0.02f);
        EXPECT_EQ(static_cast<int>(std::count(local.begin(), local.end(), "p:Update")), row.updates);
        // Without engine time the probe is never updated and lastDt keeps its initial 0, so the
        // frame time is compared only for the driven row.
        if (row.updates > 0) {
            EXPECT_FLOAT_EQ(probe->lastDt, 0.02f);
        }
    }
}

} // namespace
