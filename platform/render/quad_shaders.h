#pragma once

// The shaders of everything drawn as textured, coloured quads (through QuadBatch): particles
// and the UI in the renderer, gizmo lines and the immediate-mode GUI in the overlay pass; the
// shadow pass keeps the vertex shader. One vertex layout: position 3, colour 4, texture
// coordinate 2 floats (QuadVertex).

#include <GLES3/gl3.h>

namespace engine::quad_shaders {

inline constexpr int FLOATS = 9;
/// What FS does with a batch (its uMode uniform).
inline constexpr int MODE_SPRITE = 0, MODE_TEXT = 1, MODE_PARTICLE = 2, MODE_COLOUR = 3;

inline constexpr const char* VS = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uTransform;
out vec4 vColor;
out vec2 vUv;
void main() {
    vColor = aColor;
    vUv = aUv;
    gl_Position = uTransform * vec4(aPosition, 1.0);
})";

// uMode 0: a sprite tinted by the vertex colour; 1: the font atlas's coverage as alpha;
// 2: a soft round particle; 3: the vertex colour alone, which spares a texture read on every
// pixel of the sky and of plain panels.
inline constexpr const char* FS = R"(#version 300 es
precision mediump float;
in vec4 vColor;
in vec2 vUv;
uniform sampler2D uTexture;
uniform int uMode;
out vec4 fragColor;
void main() {
    if (uMode == 1) {
        fragColor = vec4(vColor.rgb, vColor.a * texture(uTexture, vUv).r);
    } else if (uMode == 2) {
        float r = length(vUv * 2.0 - 1.0);
        fragColor = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(0.55, 1.0, r)));
    } else if (uMode == 3) {
        fragColor = vColor;
    } else {
        fragColor = vColor * texture(uTexture, vUv);
    }
})";

/// A vertex array with that layout over a new vertex buffer, and, when `ibo` is given, a new
/// index buffer; left unbound, ready for the buffers to be filled when drawn.
inline void MakeVertexArray(GLuint& vao, GLuint& vbo, GLuint* ibo = nullptr) {
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (ibo) {
        glGenBuffers(1, ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, *ibo);
    }
    const GLsizei stride = FLOATS * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(7 * sizeof(float)));
    glBindVertexArray(0);
}

} // namespace engine::quad_shaders
