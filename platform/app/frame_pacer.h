#pragma once

#include "platform/app/frame_schedule.h"

namespace engine {

/// Waits out the rest of each frame so a window runs at a fixed frame time in real time
/// (when the display's refresh has not already); a run behind catches up a frame at a time,
/// and a long stall is not caught up (FrameSchedule). Native only: in the browser the page's
/// frame callback paces the run, on the same schedule.
class FramePacer {
public:
    /// The clock starts with the first frame, which may run at once.
    explicit FramePacer(double frameSeconds);
    /// Returns once the next frame is due.
    void Wait();

private:
    FrameSchedule schedule_;
};

} // namespace engine
