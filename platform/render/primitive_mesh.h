#pragma once

#include "platform/render/mesh_renderer.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <span>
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

/// Everything a unit mesh's form depends on: its kind and, for the kinds that have them, the
/// parameters that shape it at unit size. Renderers whose shapes are equal share one mesh.
/// A view: `profile` points into the renderer (or key) it was made from.
struct MeshShape {
    PrimitiveMesh mesh = PrimitiveMesh::Box;
    /// RoundedBox: the edge radius along each axis at unit size (0 to 0.5), so that once
    /// `size` stretches the mesh the rounding is round. Capsule: y is the height of each end
    /// at unit size (up to 0.5). Other kinds: 0.
    glm::vec3 rounding{0.0f};
    /// Torus: the tube's radius as a fraction of the outer radius. Other kinds: 0.
    float tube = 0;
    /// Lathe: its profile. Other kinds: empty.
    std::span<const glm::vec2> profile;

    /// The shape a renderer draws. Its rounding is kept to steps of 1/1024 of the unit, so
    /// sizes that differ by less share a mesh.
    static MeshShape Of(const MeshRenderer& renderer);
};

/// A strict order on shapes (kind, then parameters, the profile point by point), for the
/// renderer's mesh cache; transparent, so a lookup by a view needs no copy of the profile.
struct MeshShapeLess {
    using is_transparent = void;
    bool operator()(const MeshShape& a, const MeshShape& b) const;
};

/// One of the simple shapes at unit size, centred on the origin: a box of extents 1, a sphere
/// of diameter 1, a cylinder and a cone of height 1 and diameter 1 along y, and the other kinds
/// within the same unit box. A MeshRenderer's `size` scales it. `segments` is the number of
/// steps around the y axis (at least 3); the rounded kinds take their other steps from it.
/// Smooth normals wherever the surface is smooth.
MeshData BuildPrimitive(const MeshShape& shape, int segments = 32);

/// Whether a point at unit size (a local point divided by `size`) lies inside the shape.
bool PrimitiveContains(const MeshShape& shape, glm::vec3 unitPoint);

} // namespace engine
