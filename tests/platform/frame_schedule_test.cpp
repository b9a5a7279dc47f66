// When frames are due: the arithmetic the native pacer and the browser's frame callback share.
#include "platform/app/frame_schedule.h"

#include <gtest/gtest.h>

#include <vector>

using engine::FrameSchedule;

namespace {

constexpr double FRAME = 1.0 / 60.0;
constexpr double EARLY = FRAME / 4;

/// The frames each call runs, for callbacks at these times, as the browser asks (four at most).
std::vector<int> Calls(FrameSchedule& s, const std::vector<double>& calls) {
    std::vector<int> out;
    for (double t : calls) out.push_back(s.Due(t, 4, EARLY));
    return out;
}

/// Callbacks every `period` seconds from `from`, `count` of them.
std::vector<double> Every(double from, double period, int count) {
    std::vector<double> out;
    for (int i = 0; i < count; ++i) out.push_back(from + period * i);
    return out;
}

// Steady displays keep one frame of game time per 1/60 s of real time.
TEST(FrameSchedule, SteadyDisplaysGetSixtyFramesASecond) {
    struct Row {
        double hz;
        std::vector<int> perCall; // the first calls' frames
        int inASecond;
    };
    const Row rows[] = {
        {60, {1, 1, 1, 1}, 60},  // one a call, never none then two
        {30, {1, 2, 2, 2}, 59},  // two a call once started (the first call runs one)
        {120, {1, 0, 1, 0}, 60}, // every other call
        {144, {1, 0, 1, 0}, 60},
    };
    for (const Row& row : rows) {
        FrameSchedule s(FRAME);
        // A little jitter on each call, as a display's callbacks have.
        std::vector<double> calls = Every(10.0, 1.0 / row.hz, static_cast<int>(row.hz));
        for (size_t i = 0; i < calls.size(); ++i) calls[i] += (i % 2 ? 1 : -1) * 0.0008;
        const std::vector<int> got = Calls(s, calls);
        EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + 4), row.perCall) << row.hz << " Hz";
        int total = 0;
        for (int n : got) total += n;
        EXPECT_EQ(total, row.inASecond) << row.hz << " Hz";
        EXPECT_EQ(s.Stalls(), 0) << row.hz << " Hz";
    }
}

// Back from a hidden tab or a long stall, the first call runs one frame and the next ones
// keep time from there; a shorter delay is caught up, four frames a call.
TEST(FrameSchedule, AfterAStallTheRunGoesOnWithOneFrame) {
    struct Row {
        double away; // seconds past the next frame's time before a callback comes
        std::vector<int> after;
        int stalls;
    };
    const Row rows[] = {
        {30.0, {1, 1, 1}, 1},                                // a hidden tab
        {FrameSchedule::STALL_SECONDS + 0.01, {1, 1, 1}, 1}, // just past the limit
        {0.2, {4, 4, 4, 4, 1}, 0},                           // caught up: 13 frames due
        {5 * FRAME, {4, 3, 1}, 0},                           // a hitch of a few frames
    };
    for (const Row& row : rows) {
        FrameSchedule s(FRAME);
        const std::vector<int> before = Calls(s, Every(0.0, FRAME, 10));
        EXPECT_EQ(before, std::vector<int>(10, 1)) << row.away;
        const double back = 10 * FRAME + row.away;
        EXPECT_EQ(Calls(s, Every(back, FRAME, static_cast<int>(row.after.size()))), row.after) << row.away;
        EXPECT_EQ(s.Stalls(), row.stalls) << row.away;
    }
}

// The native pacer asks one frame at a time and waits for the rest: it waits until the next
// is due, runs late frames at once, and after a stall starts again from then.
TEST(FrameSchedule, OneAtATimeItSaysHowLongToWait) {
    FrameSchedule s(FRAME);
    EXPECT_EQ(s.Due(100.0, 1), 1); // the first frame at once
    EXPECT_EQ(s.Due(100.0, 1), 0);
    EXPECT_NEAR(s.Until(100.0), FRAME, 1e-12);
    EXPECT_EQ(s.Due(100.0 + FRAME * 0.99, 1, 0.001), 1) << "within the early margin";
    EXPECT_EQ(s.Due(100.0 + FRAME * 3.5, 1), 1); // late: no wait
    EXPECT_EQ(s.Due(100.0 + FRAME * 3.5, 1), 1);
    EXPECT_EQ(s.Due(100.0 + FRAME * 3.5, 1), 0); // caught up
    EXPECT_EQ(s.Due(200.0, 1), 1);               // a stall: from now
    EXPECT_EQ(s.Due(200.0, 1), 0);
    EXPECT_NEAR(s.Until(200.0), FRAME, 1e-12);
    EXPECT_EQ(s.Stalls(), 1);
}

} // namespace
