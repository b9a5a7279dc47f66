#pragma once

namespace engine {

/// When the frames of a run on a fixed frame time are due in real time: the arithmetic of the
/// native window's pacer and of the browser's frame callback, kept apart from their clocks so
/// it can be tested. Times are seconds on any clock that only goes forward.
///
/// A run behind by less than the stall limit catches up, a few frames at a call; behind by
/// more (a hidden tab, a minimised window, a debugger), it goes on from now with one frame
/// instead, as a game that was away should not replay the time it missed in one burst.
class FrameSchedule {
public:
    /// Behind by more than this, a run goes on from now (natively and in the browser).
    static constexpr double STALL_SECONDS = 0.25;

    explicit FrameSchedule(double frameSeconds, double stallSeconds = STALL_SECONDS)
        : frame_(frameSeconds), stall_(stallSeconds) {}

    /// How many frames to run at `now`, at most `most`: each one due by `now + early` (a frame
    /// that close to due runs now, against a display's jitter). The first call starts the
    /// clock with one frame. The frames returned count as run.
    [[nodiscard]] int Due(double now, int most, double early = 0);
    /// Seconds from `now` until the next frame is due (0 or less when one is).
    double Until(double now) const { return next_ - now; }
    /// How many times the run was found stalled and went on from the time of the call.
    int Stalls() const { return stalls_; }

private:
    double frame_;
    double stall_;
    double next_ = 0;
    bool started_ = false;
    int stalls_ = 0;
};

} // namespace engine
