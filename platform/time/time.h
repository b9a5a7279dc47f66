#pragma once

#include <cstdint>
#include <glm/vec3.hpp>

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

/// The screen's size in pixels and its density, as the platform reports them.
class Screen {
public:
    static int Width() { return width_; }
    static int Height() { return height_; }
    static float Dpi() { return dpi_; }
    static void Set(int width, int height, float dpi) {
        width_ = width;
        height_ = height;
        dpi_ = dpi;
    }

    static constexpr int DEFAULT_WIDTH = 1080;
    static constexpr int DEFAULT_HEIGHT = 1920;
    static constexpr float DEFAULT_DPI = 420;

private:
    static inline int width_ = DEFAULT_WIDTH;
    static inline int height_ = DEFAULT_HEIGHT;
    static inline float dpi_ = DEFAULT_DPI;
};

/// A seeded random source with the same sequence on every standard library
/// (the std distributions differ between them, so none is used).
class Random {
public:
    static void Seed(uint64_t seed);
    /// Uniform in [0, 1).
    static float Value();
    /// Uniform in [min, max).
    static float Range(float min, float max) { return min + (max - min) * Value(); }
    /// Uniform integer in [min, max).
    static int Range(int min, int max);
    /// A point drawn uniformly inside the unit sphere.
    static glm::vec3 InsideUnitSphere();

private:
    static uint64_t Next();
    static inline uint64_t state_ = 0x853c49e6748fea9bULL;
};

} // namespace engine
