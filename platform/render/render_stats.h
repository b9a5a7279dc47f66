#pragma once

namespace engine {

/// What the renderer did in the last frame it drew, for the debug view.
class RenderStats {
public:
    static int LastFrameDrawCalls() { return last_; }
    /// Called by the renderer: once per draw call, and at the end of each frame.
    static void CountDrawCall() { ++current_; }
    static void EndFrame() {
        last_ = current_;
        current_ = 0;
    }

private:
    static inline int current_ = 0;
    static inline int last_ = 0;
};

} // namespace engine
