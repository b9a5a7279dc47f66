#include "platform/render/gl_errors.h"

#include "platform/log/log.h"
#include "platform/render/render_stats.h"

#include <algorithm>
#include <string>

namespace engine {

const char* GlErrorCheck::Name(GLenum error) {
    switch (error) {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    case 0x0507: // GL_CONTEXT_LOST (ES 3.2, KHR_robustness)
        return "GL_CONTEXT_LOST";
    case 0x9242: // WebGL's, once, when the page's context is lost
        return "CONTEXT_LOST_WEBGL";
    default:
        return "an unknown GL error";
    }
}

void GlErrorCheck::AfterPass([[maybe_unused]] const char* pass) {
#ifndef __EMSCRIPTEN__
    Read(pass);
#endif
}

void GlErrorCheck::AfterFrame([[maybe_unused]] const char* lastPass) {
#ifdef __EMSCRIPTEN__
    Read("a frame");
#else
    Read(lastPass);
#endif
}

void GlErrorCheck::Read(const char* pass) {
    // Each kind of error has its own flag, so a few reads empty them all; a GL that keeps
    // answering (a lost context on some drivers) is not asked for ever.
    for (int i = 0; i < 8; ++i) {
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR) return;
        RenderStats::CountGlError();
        if (std::find(told_.begin(), told_.end(), e) != told_.end()) continue;
        told_.push_back(e);
        Log::Warning(std::string("renderer: ") + Name(e) + " by the end of " + pass +
                     " (later GL errors are counted in the debug view)");
    }
}

} // namespace engine
