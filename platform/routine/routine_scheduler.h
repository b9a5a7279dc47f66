#pragma once

#include "platform/routine/routine.h"

#include <memory>
#include <vector>

namespace engine {

class Object;

/// Steps every running routine at its point of the frame: the routine step resumes those
/// waiting for the next frame, for elapsed seconds or for another routine's end; the
/// end-of-frame step resumes those waiting for the frame to be drawn.
class RoutineScheduler {
public:
    enum Phase { OUTSIDE = 0, ROUTINE_STEP = 3, END_OF_FRAME = 7 };

    ~RoutineScheduler();

    /// Runs the first step at once (up to the first yield), then schedules the rest.
    RoutineHandle StartNow(Routine routine, std::shared_ptr<Object> owner);
    /// Takes the first step at the next frame's routine step, not before.
    RoutineHandle StartLater(Routine routine, std::shared_ptr<Object> keepAlive);
    /// Stops every routine running on this owner.
    void StopAll(const Object* owner);
    void StepFrame();
    void StepEndOfFrame();
    /// Stops and frees every routine.
    void Clear();
    size_t Count() const { return states_.size(); }

private:
    void Resume(const std::shared_ptr<RoutineState>& state);
    bool Ready(const RoutineState& state, Phase phase) const;
    void Step(Phase phase);
    void Compact();

    std::vector<std::shared_ptr<RoutineState>> states_;
    Phase phase_ = OUTSIDE;
    /// Counts Clear calls, so a step notices that a routine cleared the list under it.
    unsigned clears_ = 0;
};

} // namespace engine
