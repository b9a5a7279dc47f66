#pragma once

#include "platform/base/color.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace engine {

/// One shape drawn through Gizmos: in the space of `matrix` (the gizmo matrix when it was
/// drawn), in `color`. A line runs from `a` to `b`; a wire cube is centred at `a` with edge
/// lengths `b`; a wire sphere is centred at `a` with `radius`.
struct GizmoShape {
    enum class Kind { Line, WireCube, WireSphere };
    Kind kind = Kind::Line;
    glm::mat4 matrix{1.0f};
    Color color{};
    glm::vec3 a{0.0f}, b{0.0f};
    float radius = 0;
};

/// World-space debug drawing: lines, wire cubes and wire spheres in a colour, through a
/// matrix. Drawn after the scene by every camera in the frame the shapes were made, then
/// forgotten. Colour and matrix are process-wide; the debug view resets them (white, identity)
/// before each object it asks to draw. Headless the shapes are kept all the same.
class Gizmos {
public:
    static const Color& GetColor() { return color_; }
    static void SetColor(const Color& c) { color_ = c; }
    static const glm::mat4& Matrix() { return matrix_; }
    static void SetMatrix(const glm::mat4& m) { matrix_ = m; }

    static void DrawLine(const glm::vec3& from, const glm::vec3& to);
    static void DrawWireCube(const glm::vec3& center, const glm::vec3& size);
    static void DrawWireSphere(const glm::vec3& center, float radius);

    /// Forgets the shapes and resets colour and matrix.
    static void Clear();
    /// Colour and matrix back to white and identity; the shapes stay.
    static void ResetState();
    static const std::vector<GizmoShape>& Shapes() { return shapes_; }

    /// Segments in world space (two points each) that draw a shape; spheres as three circles.
    static void AppendSegments(const GizmoShape& shape, std::vector<glm::vec3>& out);
    static constexpr int SPHERE_SEGMENTS = 32;

private:
    static inline Color color_{};
    static inline glm::mat4 matrix_{1.0f};
    static inline std::vector<GizmoShape> shapes_;
};

} // namespace engine
