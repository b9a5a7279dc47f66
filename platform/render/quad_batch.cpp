/*
 * Geometry is appended to two CPU lists, and GL sees none of it until the draw, which replaces the
 * contents of both buffers and leaves the lists empty. Indices are absolute positions in the
 * vertex list, so quads and lines can be appended in any number before one draw.
 */
#include "platform/render/quad_batch.h"

#include "platform/render/quad_shaders.h"
#include "platform/render/render_stats.h"

#include <GLES3/gl3.h>

#include <glm/vec4.hpp>

namespace engine {

// The attribute pointers step by nine floats, so a QuadVertex of another size would make the
// shader read fields from the wrong offsets.
static_assert(sizeof(QuadVertex) == quad_shaders::FLOATS * sizeof(float), "the quad shaders' vertex layout");

QuadBatch::QuadBatch() {
    GLuint vao = 0, vbo = 0, ibo = 0;
    quad_shaders::MakeVertexArray(vao, vbo, &ibo);
    vao_ = vao;
    vbo_ = vbo;
    ibo_ = ibo;
}

QuadBatch::~QuadBatch() {
    const GLuint vao = vao_, buffers[2] = {vbo_, ibo_};
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(2, buffers);
}

void QuadBatch::Quad(const std::array<glm::vec3, 4>& corners, const std::array<Color, 4>& colors,
                     const std::array<glm::vec2, 4>& uv) {
    // Taken before the corners go in: with 8 vertices held, the indices become 8, 9, 10, 10, 11,
    // 8.
    const uint32_t base = NextVertex();
    for (size_t c = 0; c < 4; ++c) Vertex(corners[c], colors[c], uv[c]);
    static constexpr uint32_t TWO_TRIANGLES[6] = {0, 1, 2, 2, 3, 0};
    Indices(base, TWO_TRIANGLES);
}

void QuadBatch::Quad(const glm::mat4& transform, const std::array<glm::vec3, 4>& corners, const Color& color,
                     const std::array<glm::vec2, 4>& uv) {
    std::array<glm::vec3, 4> placed;
    // w is dropped without a divide, so `transform` must be affine.
    for (size_t c = 0; c < 4; ++c) placed[c] = glm::vec3(transform * glm::vec4(corners[c], 1.0f));
    Quad(placed, color, uv);
}

void QuadBatch::Line(glm::vec3 a, glm::vec3 b, const Color& color) {
    const uint32_t base = NextVertex();
    Vertex(a, color, {0, 0});
    Vertex(b, color, {0, 0});
    indices_.push_back(base);
    indices_.push_back(base + 1);
}

void QuadBatch::Draw(Primitive primitive) {
    // Vertices that no index names are discarded here, not carried into the next batch.
    if (indices_.empty()) {
        Clear();
        return;
    }
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(QuadVertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    // The index buffer is the vertex array's own, bound with it.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(uint32_t)),
                 indices_.data(), GL_STREAM_DRAW);
    glDrawElements(primitive == Primitive::Lines ? GL_LINES : GL_TRIANGLES,
                   static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT, nullptr);
    RenderStats::CountDrawCall();
    // Unbound, so that no later buffer binding lands in this batch's vertex array.
    glBindVertexArray(0);
    Clear();
}

} // namespace engine
