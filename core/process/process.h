#pragma once

#include "core/process/process_state.h"

#include <functional>
#include <memory>
#include <vector>

namespace Orvel::Core::Runtime::Process {

/// A long-running piece of logic driven by a ProcessManager. A concrete process derives
/// from this, does its work in Update and ends itself with Terminate() or Cancel(); its
/// owner may do the same from outside. The manager only looks at the state right after the
/// process's own Update, so a state set elsewhere takes effect after one more Update.
///
/// Processes are shared: the manager, the lists of follow-ups and the caller all hold them
/// through std::shared_ptr. A process that lists itself (or an ancestor) among its
/// follow-ups forms a cycle that is never freed.
class Process {
public:
    /// The terminate callback: any number of callables, called in the order they were added.
    class OnTerminateCallback {
    public:
        void Add(std::function<void()> callable) {
            if (callable) callables_.push_back(std::move(callable));
        }
        void Clear() { callables_.clear(); }
        explicit operator bool() const { return !callables_.empty(); }
        void operator()() const {
            // A callable may add more (or clear the list): walk a copy.
            const auto callables = callables_;
            for (const auto& c : callables) c();
        }

    private:
        std::vector<std::function<void()>> callables_;
    };

    Process() = default;
    virtual ~Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    ProcessState State() const { return state_; }
    /// Follow-ups launched, in list order, when this process terminates normally. Add to the
    /// list itself; it is never replaced.
    std::vector<std::shared_ptr<Process>>& Attached() { return attached_; }
    const std::vector<std::shared_ptr<Process>>& Attached() const { return attached_; }

    /// Marks this process as finished; its manager ends it after its next Update, runs
    /// OnTerminate and the callback, and launches the follow-ups.
    void Terminate() { state_ = ProcessState::TERMINATED; }
    /// Marks this process as abandoned; its manager drops it after its next Update, without
    /// OnTerminate, callback or follow-ups.
    void Cancel() { state_ = ProcessState::CANCELLED; }

    /// Adds a callable to run when the process terminates normally (after OnTerminate).
    void AddTerminateCallback(std::function<void()> callback) { TerminateCallback.Add(std::move(callback)); }
    void ClearTerminateCallback() { TerminateCallback.Clear(); }

    /// Sets STARTED and calls OnBegin; the process joins no manager.
    void Start();
    /// Runs the terminate callback if one is set.
    void InvokeTerminateCallback();

    /// Seconds since the last update pass.
    virtual void Update(float dt) = 0;
    /// Told by the manager's PauseProcesses; a paused process still gets its Update calls
    /// and ignores them itself if it wants to.
    virtual void Pause(bool isPause) = 0;
    virtual void OnBegin() = 0;
    virtual void OnTerminate() = 0;

protected:
    /// For subclasses: e.g. an OnTerminate that sets STARTED again keeps the process running
    /// (its follow-ups are launched all the same).
    void SetState(ProcessState state) { state_ = state; }

private:
    friend class ProcessManager;
    OnTerminateCallback TerminateCallback;
    ProcessState state_ = ProcessState::CREATED;
    std::vector<std::shared_ptr<Process>> attached_;
};

} // namespace Orvel::Core::Runtime::Process
