#pragma once

#include <cstdint>

namespace engine {

/// Waits out the rest of each frame so a window runs at a fixed frame time in real time
/// (when the display's refresh has not already); a long stall is not caught up. Native
/// only: in the browser the page's frame callback paces the run.
class FramePacer {
public:
    explicit FramePacer(double frameSeconds);
    /// Returns once the current frame's time is up.
    void Wait();

private:
    double frameSeconds_;
    uint64_t next_;
};

} // namespace engine
