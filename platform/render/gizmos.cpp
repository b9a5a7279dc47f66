/*
 * Collects debug shapes in one shared list and expands them into line segments on request. The
 * draw calls copy the current matrix and colour into the shape, so later state changes affect only
 * later shapes. AppendSegments works from the stored shape alone.
 */
#include "platform/render/gizmos.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

namespace engine {

void Gizmos::DrawLine(const glm::vec3& from, const glm::vec3& to) {
    shapes_.push_back({GizmoShape::Kind::Line, matrix_, color_, from, to, 0});
}

void Gizmos::DrawWireCube(const glm::vec3& center, const glm::vec3& size) {
    shapes_.push_back({GizmoShape::Kind::WireCube, matrix_, color_, center, size, 0});
}

void Gizmos::DrawWireSphere(const glm::vec3& center, float radius) {
    shapes_.push_back({GizmoShape::Kind::WireSphere, matrix_, color_, center, glm::vec3(0.0f), radius});
}

void Gizmos::Clear() {
    shapes_.clear();
    ResetState();
}

void Gizmos::ResetState() {
    color_ = Color{};
    matrix_ = glm::mat4(1.0f);
}

// Appends without clearing `out`, so several shapes can share one buffer. Points are transformed
// after the shape is built, so a matrix with uneven scale turns a sphere's circles into ellipses.
void Gizmos::AppendSegments(const GizmoShape& s, std::vector<glm::vec3>& out) {
    const auto add = [&](glm::vec3 p, glm::vec3 q) {
        out.push_back(glm::vec3(s.matrix * glm::vec4(p, 1.0f)));
        out.push_back(glm::vec3(s.matrix * glm::vec4(q, 1.0f)));
    };
    switch (s.kind) {
    case GizmoShape::Kind::Line:
        add(s.a, s.b);
        break;
    case GizmoShape::Kind::WireCube: {
        const glm::vec3 h = s.b * 0.5f;
        // Bits 0, 1 and 2 of i choose the positive side in x, y and z: corner 1 of a size 2 cube
        // at the origin is (1, -1, -1).
        const auto corner = [&](int i) {
            return s.a + glm::vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        };
        // Every pair of corners that differ along exactly one axis is an edge.
        for (int i = 0; i < 8; ++i)
            for (int bit = 1; bit < 8; bit <<= 1)
                if (!(i & bit)) add(corner(i), corner(i | bit));
        break;
    }
    case GizmoShape::Kind::WireSphere:
        for (int axis = 0; axis < 3; ++axis)
            for (int i = 0; i < SPHERE_SEGMENTS; ++i) {
                // k runs to SPHERE_SEGMENTS, a full turn, so the last segment closes the circle.
                const auto at = [&](int k) {
                    const float a = glm::two_pi<float>() * static_cast<float>(k) / SPHERE_SEGMENTS;
                    const float c = std::cos(a) * s.radius, d = std::sin(a) * s.radius;
                    return s.a + (axis == 0   ? glm::vec3(0, c, d)
                                  : axis == 1 ? glm::vec3(c, 0, d)
                                              : glm::vec3(c, d, 0));
                };
                add(at(i), at(i + 1));
            }
        break;
    }
}

} // namespace engine
