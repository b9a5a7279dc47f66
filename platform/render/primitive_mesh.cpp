#include "platform/render/primitive_mesh.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace engine {
namespace {

uint16_t Add(MeshData& m, glm::vec3 position, glm::vec3 normal) {
    m.vertices.push_back({position, normal});
    return static_cast<uint16_t>(m.vertices.size() - 1);
}

void Triangle(MeshData& m, uint16_t a, uint16_t b, uint16_t c) {
    m.indices.insert(m.indices.end(), {a, b, c});
}

void Box(MeshData& m) {
    // Each face has its own four corners, so its normal stays flat.
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f}) {
            glm::vec3 n(0.0f);
            n[axis] = sign;
            glm::vec3 u(0.0f), v(0.0f);
            u[(axis + 1) % 3] = 0.5f;
            v[(axis + 2) % 3] = 0.5f;
            if (sign < 0) std::swap(u, v); // keeps the winding outward
            const glm::vec3 c = n * 0.5f;
            const uint16_t a = Add(m, c - u - v, n), b = Add(m, c + u - v, n);
            const uint16_t d = Add(m, c + u + v, n), e = Add(m, c - u + v, n);
            Triangle(m, a, b, d);
            Triangle(m, a, d, e);
        }
}

glm::vec3 Around(int i, int segments, float radius, float y) {
    const float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
    return {radius * std::cos(a), y, -radius * std::sin(a)};
}

void Sphere(MeshData& m, int segments) {
    const int rings = std::max(2, segments / 2);
    for (int r = 0; r <= rings; ++r) {
        const float phi = glm::pi<float>() * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            const glm::vec3 n = Around(s, segments, std::sin(phi), std::cos(phi));
            Add(m, n * 0.5f, n);
        }
    }
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const auto a = static_cast<uint16_t>(r * row + s), b = static_cast<uint16_t>(a + row);
            Triangle(m, a, b, static_cast<uint16_t>(b + 1));
            Triangle(m, a, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(a + 1));
        }
}

/// A flat disc at height y facing up (+1) or down (-1).
void Cap(MeshData& m, int segments, float y, float facing) {
    const glm::vec3 n(0.0f, facing, 0.0f);
    const uint16_t centre = Add(m, {0.0f, y, 0.0f}, n);
    const auto first = static_cast<uint16_t>(m.vertices.size());
    for (int s = 0; s < segments; ++s) Add(m, Around(s, segments, 0.5f, y), n);
    for (int s = 0; s < segments; ++s) {
        const auto a = static_cast<uint16_t>(first + s),
                   b = static_cast<uint16_t>(first + (s + 1) % segments);
        if (facing > 0)
            Triangle(m, centre, a, b);
        else
            Triangle(m, centre, b, a);
    }
}

/// The side of a cylinder (top radius 0.5) or a cone (top radius 0).
void Side(MeshData& m, int segments, float topRadius) {
    // The side's slope tilts its normals: (1, (r_bottom - r_top) / height) around the axis.
    const float lift = 0.5f - topRadius;
    const auto first = static_cast<uint16_t>(m.vertices.size());
    for (int s = 0; s <= segments; ++s) {
        const glm::vec3 out = Around(s, segments, 1.0f, 0.0f);
        const glm::vec3 n = glm::normalize(out + glm::vec3(0.0f, lift, 0.0f));
        Add(m, Around(s, segments, 0.5f, -0.5f), n);
        Add(m, Around(s, segments, topRadius, 0.5f), n);
    }
    for (int s = 0; s < segments; ++s) {
        const auto b0 = static_cast<uint16_t>(first + 2 * s), t0 = static_cast<uint16_t>(b0 + 1);
        const auto b1 = static_cast<uint16_t>(b0 + 2), t1 = static_cast<uint16_t>(b0 + 3);
        Triangle(m, b0, b1, t1);
        Triangle(m, b0, t1, t0);
    }
}

} // namespace

MeshData BuildPrimitive(PrimitiveMesh shape, int segments) {
    segments = std::max(3, segments);
    MeshData m;
    switch (shape) {
    case PrimitiveMesh::Box:
        Box(m);
        break;
    case PrimitiveMesh::Sphere:
        Sphere(m, segments);
        break;
    case PrimitiveMesh::Cylinder:
        Side(m, segments, 0.5f);
        Cap(m, segments, 0.5f, 1.0f);
        Cap(m, segments, -0.5f, -1.0f);
        break;
    case PrimitiveMesh::Cone:
        Side(m, segments, 0.0f);
        Cap(m, segments, -0.5f, -1.0f);
        break;
    }
    return m;
}

} // namespace engine
