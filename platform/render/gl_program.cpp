/*
 * Builds a GL program from two shader sources, logging failures without stopping. It needs a
 * current GL context, and the caller owns the returned program.
 */
#include "platform/render/gl_program.h"

#include "platform/log/log.h"

#include <array>
#include <string>

namespace engine {
namespace {

// Shaders and programs differ only in their query functions, which are passed in. The zeroed
// buffer stays a valid string if no text is written; a longer log is cut to fit.
template <class GetStatus, class GetLog>
bool Built(GLuint object, GLenum status, GetStatus getStatus, GetLog getLog, const std::string& what) {
    GLint ok = 0;
    getStatus(object, status, &ok);
    if (ok) return true;
    std::array<char, 1024> text{};
    getLog(object, static_cast<GLsizei>(text.size()), nullptr, text.data());
    Log::Error("renderer: " + what + ": " + text.data());
    return false;
}

// Returns the shader even when compiling failed; linking then fails as well and logs a second
// message.
GLuint Compile(GLenum kind, const char* source, const char* what) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    Built(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog,
          std::string(what) + " does not compile");
    return shader;
}

} // namespace

GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, const char* what) {
    const GLuint program = glCreateProgram();
    const GLuint v = Compile(GL_VERTEX_SHADER, vertexSource, what),
                 f = Compile(GL_FRAGMENT_SHADER, fragmentSource, what);
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it once the program lets go of it.
    glDeleteShader(v);
    glDeleteShader(f);
    Built(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, std::string(what) + " does not link");
    return program;
}

} // namespace engine
