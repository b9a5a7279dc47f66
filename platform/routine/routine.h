#pragma once

#include "platform/routine/coroutine_compat.h"

#include <cstdint>
#include <memory>

namespace engine {

/// An immutable description of a pause for a routine. One wait object may be yielded by
/// any number of routines at once: each keeps its own resume time.
class Wait {
public:
    enum class Kind { NextFrame, Seconds, EndOfFrame };
    Kind GetKind() const { return kind_; }
    float Seconds() const { return seconds_; }

protected:
    constexpr Wait(Kind kind, float seconds) : kind_(kind), seconds_(seconds) {}

private:
    Kind kind_;
    float seconds_;
};

/// Resumes after the frame has been drawn.
class WaitForEndOfFrame final : public Wait {
public:
    constexpr WaitForEndOfFrame() : Wait(Kind::EndOfFrame, 0) {}
};

/// Resumes once this many seconds of game time have passed, never in the frame it was yielded.
class WaitForSeconds final : public Wait {
public:
    constexpr explicit WaitForSeconds(float seconds) : Wait(Kind::Seconds, seconds) {}
};

/// Resumes in the next frame's routine step.
class WaitForNextFrame final : public Wait {
public:
    constexpr WaitForNextFrame() : Wait(Kind::NextFrame, 0) {}
};

struct RoutineState;

/// A started routine: tells whether it still runs, and stops it.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> state) : state_(std::move(state)) {}
    bool IsRunning() const;
    void Stop() const;
    const std::shared_ptr<RoutineState>& State() const { return state_; }
    explicit operator bool() const { return state_ != nullptr; }

private:
    std::shared_ptr<RoutineState> state_;
};

/// A resumable sequence of steps: a C++ coroutine that yields waits
/// (`co_yield WaitUtils::Wait0p25Secs;`), nullptr for the next frame, or a started routine
/// to wait for its end. Made by calling a coroutine function; nothing runs until it is
/// started on a component or as a job.
class Routine {
public:
    struct promise_type {
        Wait::Kind kind = Wait::Kind::NextFrame;
        float seconds = 0;
        std::shared_ptr<RoutineState> waitFor;

        Routine get_return_object() {
            return Routine(co::coroutine_handle<promise_type>::from_promise(*this));
        }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        co::suspend_always yield_value(const Wait& wait) {
            kind = wait.GetKind();
            seconds = wait.Seconds();
            waitFor.reset();
            return {};
        }
        co::suspend_always yield_value(std::nullptr_t) {
            kind = Wait::Kind::NextFrame;
            waitFor.reset();
            return {};
        }
        co::suspend_always yield_value(const RoutineHandle& other) {
            kind = Wait::Kind::NextFrame;
            waitFor = other.State();
            return {};
        }
    };
    using Handle = co::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    explicit operator bool() const { return static_cast<bool>(handle_); }
    /// Hands the coroutine over; the Routine is empty afterwards.
    Handle Release() {
        Handle h = handle_;
        handle_ = nullptr;
        return h;
    }

private:
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle handle_;
};

class Object;

/// The scheduler's record of one started routine.
struct RoutineState {
    Routine::Handle handle;
    /// The component it runs on (kept alive while the routine exists); empty for jobs.
    std::shared_ptr<Object> owner;
    /// What a job keeps alive for its whole life.
    std::shared_ptr<Object> keepAlive;
    double resumeAt = 0;
    int64_t yieldFrame = 0;
    int yieldPhase = 0;
    bool done = false;
    bool stopped = false;
    /// Its step is on the stack: the frame must not be freed under it.
    bool running = false;
    /// Let go of (the scheduler was cleared) while running: freed once the step returns.
    bool orphaned = false;
    ~RoutineState();
};

} // namespace engine
