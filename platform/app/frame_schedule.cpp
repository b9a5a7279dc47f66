#include "platform/app/frame_schedule.h"

namespace engine {

int FrameSchedule::Due(double now, int most, double early) {
    if (!started_) {
        started_ = true;
        next_ = now;
    }
    // Before catching up, not after: a run back from a long stall would otherwise spend the
    // whole of its first call's allowance on time nobody saw.
    if (now - next_ > stall_) {
        next_ = now;
        ++stalls_;
    }
    int count = 0;
    while (count < most && now + early >= next_) {
        next_ += frame_;
        ++count;
    }
    return count;
}

} // namespace engine
