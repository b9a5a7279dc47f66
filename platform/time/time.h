#pragma once

#include <cstdint>

namespace engine {

/// Frame time, as the frame loop sets it. Game time is scaled; frame counts start at 0.
class Time {
public:
    /// Seconds since the previous frame, scaled.
    static float DeltaTime() { return deltaTime_; }
    /// Scaled seconds since the run started.
    static double Now() { return time_; }
    static float TimeF() { return static_cast<float>(time_); }
    static double Unscaled() { return unscaled_; }
    static float TimeScale() { return timeScale_; }
    static void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    static int64_t FrameCount() { return frame_; }

    /// Called by the frame loop only.
    static void BeginFrame(float unscaledDelta);
    static void Reset();

private:
    static inline float deltaTime_ = 0;
    static inline double time_ = 0;
    static inline double unscaled_ = 0;
    static inline float timeScale_ = 1;
    static inline int64_t frame_ = -1;
};

} // namespace engine
