#pragma once

#include "platform/render/mesh_renderer.h"

#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

namespace engine {

struct MeshVertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
};

/// Triangles (three indices each) with outward normals, wound counter-clockwise seen from
/// outside.
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
};

/// One of the simple shapes at unit size, centred on the origin: a box of extents 1, a sphere
/// of diameter 1, a cylinder and a cone of height 1 and diameter 1 along y. A MeshRenderer's
/// `size` scales it. `segments` is the number of steps around the y axis (at least 3).
MeshData BuildPrimitive(PrimitiveMesh shape, int segments = 32);

} // namespace engine
