#pragma once

#include "platform/base/color.h"

#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

namespace engine {

/// One vertex of the quad shaders' layout (quad_shaders.h): position, colour, texture
/// coordinate, nine floats in a row.
struct QuadVertex {
    glm::vec3 position{0.0f};
    Color color{};
    glm::vec2 uv{0.0f};
};

/// What the renderer, the overlay pass and the shadow pass draw as textured, coloured
/// triangles (or lines): vertices and indices gathered on the CPU, then uploaded and drawn in
/// one call, with whatever program, texture and blending the caller has set. Each batch owns
/// its vertex array and buffers; its lists keep their room between draws, so a warm frame
/// allocates nothing. Made, used and destroyed with a GL context current.
class QuadBatch {
public:
    enum class Primitive { Triangles, Lines };

    QuadBatch();
    ~QuadBatch();
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    bool Empty() const { return indices_.empty(); }
    /// Where the next vertex goes: the base of the indices that name it.
    uint32_t NextVertex() const { return static_cast<uint32_t>(vertices_.size()); }

    void Vertex(glm::vec3 position, const Color& color, glm::vec2 uv) {
        vertices_.push_back({position, color, uv});
    }
    /// Appends `indices`, each counted from `base`.
    void Indices(uint32_t base, std::span<const uint32_t> indices) {
        for (const uint32_t i : indices) indices_.push_back(base + i);
    }
    /// A quad from its four corners in order round it (two triangles, 0-1-2 and 2-3-0), each
    /// corner with its colour and texture coordinate.
    void Quad(const std::array<glm::vec3, 4>& corners, const std::array<Color, 4>& colors,
              const std::array<glm::vec2, 4>& uv);
    void Quad(const std::array<glm::vec3, 4>& corners, const Color& color,
              const std::array<glm::vec2, 4>& uv) {
        Quad(corners, {color, color, color, color}, uv);
    }
    /// The same with its corners given in another space and `transform` taking them to the
    /// space the batch is drawn in.
    void Quad(const glm::mat4& transform, const std::array<glm::vec3, 4>& corners, const Color& color,
              const std::array<glm::vec2, 4>& uv);
    /// A line from `a` to `b` of one colour, for a batch drawn as lines.
    void Line(glm::vec3 a, glm::vec3 b, const Color& color);

    /// Uploads what was gathered, draws it as `primitive` (one draw call, counted in
    /// RenderStats) and empties the batch. Nothing gathered, nothing drawn.
    void Draw(Primitive primitive = Primitive::Triangles);
    /// Forgets what was gathered without drawing it.
    void Clear() {
        vertices_.clear();
        indices_.clear();
    }

private:
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
    std::vector<QuadVertex> vertices_;
    std::vector<uint32_t> indices_;
};

} // namespace engine
