#pragma once

#include <cstdint>

namespace engine {

/// What the renderer did in the last frame it drew, and the GL errors of the process, for
/// the debug view.
class RenderStats {
public:
    static int LastFrameDrawCalls() { return last_; }
    /// GL errors read after the renderer's passes since the process began (GlErrorCheck).
    static uint64_t GlErrors() { return glErrors_; }
    static void CountGlError() { ++glErrors_; }
    /// Called by the renderer: once per draw call, and at the end of each frame.
    static void CountDrawCall() { ++current_; }
    static void EndFrame() {
        last_ = current_;
        current_ = 0;
    }

private:
    static inline int current_ = 0;
    static inline int last_ = 0;
    static inline uint64_t glErrors_ = 0;
};

} // namespace engine
