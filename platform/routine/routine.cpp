#include "platform/routine/routine.h"

#include "platform/base/object.h"
#include "platform/log/log.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/time/time.h"

#include <exception>
#include <string>

namespace engine {

void Routine::promise_type::unhandled_exception() {
    // A failure inside a routine ends that routine only; the frame loop goes on.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("routine ended by an error: ") + e.what());
    } catch (...) {
        Log::Error("routine ended by an unknown error");
    }
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

RoutineState::~RoutineState() {
    if (handle) handle.destroy();
}

bool RoutineHandle::IsRunning() const { return state_ && !state_->done && !state_->stopped; }

void RoutineHandle::Stop() const {
    if (state_) state_->stopped = true;
}

namespace {
// A finished routine lets go of its frame and of what it kept alive at once: a handle to it
// may live on (a job kept by the component it keeps alive) and must not close a cycle.
void Release(RoutineState& s) {
    if (s.running) {
        // Its own step cleared the scheduler (a quit from inside a routine): the frame and
        // the component it runs on stay until that step returns.
        s.stopped = true;
        s.orphaned = true;
        return;
    }
    if (s.handle) s.handle.destroy();
    s.handle = nullptr;
    s.owner.reset();
    s.keepAlive.reset();
}
} // namespace

RoutineScheduler::~RoutineScheduler() { Clear(); }

RoutineHandle RoutineScheduler::StartNow(Routine routine, std::shared_ptr<Object> owner) {
    auto state = std::make_shared<RoutineState>();
    state->handle = routine.Release();
    state->owner = std::move(owner);
    states_.push_back(state);
    Resume(state);
    return RoutineHandle(state);
}

RoutineHandle RoutineScheduler::StartLater(Routine routine, std::shared_ptr<Object> keepAlive) {
    auto state = std::make_shared<RoutineState>();
    state->handle = routine.Release();
    state->keepAlive = std::move(keepAlive);
    // As if it had yielded "next frame" just now.
    state->yieldFrame = Time::FrameCount();
    state->yieldPhase = phase_;
    state->handle.promise().kind = Wait::Kind::NextFrame;
    states_.push_back(state);
    return RoutineHandle(state);
}

void RoutineScheduler::StopAll(const Object* owner) {
    for (auto& s : states_)
        if (s->owner.get() == owner) s->stopped = true;
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& state) {
    if (state->done || state->stopped) return;
    state->running = true;
    state->handle.resume();
    state->running = false;
    if (state->orphaned) {
        Release(*state);
        return;
    }
    if (state->handle.done()) {
        state->done = true;
        return;
    }
    auto& p = state->handle.promise();
    state->yieldFrame = Time::FrameCount();
    state->yieldPhase = phase_;
    if (p.kind == Wait::Kind::Seconds) state->resumeAt = Time::Now() + p.seconds;
}

bool RoutineScheduler::Ready(const RoutineState& s, Phase phase) const {
    const auto& p = s.handle.promise();
    const int64_t frame = Time::FrameCount();
    if (p.waitFor) {
        if (!p.waitFor->done && !p.waitFor->stopped) return false;
        return s.yieldFrame < frame || s.yieldPhase < phase;
    }
    switch (p.kind) {
    case Wait::Kind::NextFrame:
        return phase == ROUTINE_STEP && s.yieldFrame < frame;
    case Wait::Kind::Seconds:
        // The small tolerance keeps a 0.25 s wait at 60 frames a second to 15 frames.
        return phase == ROUTINE_STEP && s.yieldFrame < frame && Time::Now() + 1e-6 >= s.resumeAt;
    case Wait::Kind::EndOfFrame:
        return phase == END_OF_FRAME && (s.yieldFrame < frame || s.yieldPhase < END_OF_FRAME);
    }
    return false;
}

void RoutineScheduler::Step(Phase phase) {
    phase_ = phase;
    // Routines started during this step are appended and wait for a later one; copies of
    // the shared state keep each alive while it runs, since resuming may grow the list.
    // A step that clears the scheduler (a quit) ends the walk: what is left is not this one's.
    const size_t count = states_.size();
    const unsigned clears = clears_;
    for (size_t i = 0; i < count && clears == clears_; ++i) {
        std::shared_ptr<RoutineState> s = states_[i];
        if (s->done || s->stopped) continue;
        if (s->owner && s->owner->IsDestroyed()) {
            s->stopped = true;
            continue;
        }
        if (Ready(*s, phase)) Resume(s);
    }
    phase_ = OUTSIDE;
    Compact();
}

void RoutineScheduler::StepFrame() { Step(ROUTINE_STEP); }
void RoutineScheduler::StepEndOfFrame() { Step(END_OF_FRAME); }

void RoutineScheduler::Compact() {
    std::vector<std::shared_ptr<RoutineState>> finished;
    std::erase_if(states_, [&](const std::shared_ptr<RoutineState>& s) {
        if (!s->done && !s->stopped) return false;
        finished.push_back(s);
        return true;
    });
    // Freed after the list is settled: a frame's destructors may start or stop routines.
    for (auto& s : finished) Release(*s);
}

void RoutineScheduler::Clear() {
    ++clears_;
    for (auto& s : states_) s->stopped = true;
    // Frames are freed outside the loop: destroying one may release the last owner.
    auto old = std::move(states_);
    states_.clear();
    for (auto& s : old) Release(*s);
}

} // namespace engine
