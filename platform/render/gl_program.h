#pragma once

#include <GLES3/gl3.h>

namespace engine {

/// Compiles the two shaders and links them into a program. The sources are the renderer's
/// own, so a failure means a GL without what ES 3.0 promises: it is logged ("renderer: " and
/// `what`, then the driver's words) and the program comes back unusable rather than absent.
GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, const char* what);

} // namespace engine
