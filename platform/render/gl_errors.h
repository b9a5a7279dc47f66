#pragma once

#include <GLES3/gl3.h>

#include <vector>

namespace engine {

/// Reads the GL's error flags after a pass of the renderer's frame: each error is counted
/// (RenderStats::GlErrors, shown by the debug view) and the first of each kind is logged once,
/// naming the pass it showed after. Natively it asks after every pass; in the browser only at
/// the frame's end, because WebGL's getError waits for the GPU process each time.
class GlErrorCheck {
public:
    /// After a pass; `pass` names it in the log ("the UI").
    void AfterPass(const char* pass);
    /// At the end of the frame, after the last pass (named natively; in the browser the log
    /// names the frame).
    void AfterFrame(const char* lastPass);

    /// The name of a GL error code ("GL_INVALID_ENUM").
    static const char* Name(GLenum error);

private:
    void Read(const char* pass);
    std::vector<GLenum> told_;
};

} // namespace engine
