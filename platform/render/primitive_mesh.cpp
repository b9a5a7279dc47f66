#include "platform/render/primitive_mesh.h"

#include <algorithm>
#include <array>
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

/// A ring of a surface of revolution: its radius and height, and its normal's (radial, y) parts.
struct Ring {
    float radius, y;
    glm::vec2 normal;
};

/// Turns rings about y, in order along the outline (the solid on the left of the walk), so
/// that each band between two rings faces the walk's right: outward.
void Revolve(MeshData& m, const std::vector<Ring>& rings, int segments) {
    const auto first = static_cast<uint16_t>(m.vertices.size());
    for (const Ring& ring : rings)
        for (int s = 0; s <= segments; ++s) {
            const glm::vec3 out = Around(s, segments, 1.0f, 0.0f);
            const glm::vec3 n = glm::normalize(out * ring.normal.x + glm::vec3(0.0f, ring.normal.y, 0.0f));
            Add(m, Around(s, segments, ring.radius, ring.y), n);
        }
    const int row = segments + 1;
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (int s = 0; s < segments; ++s) {
            const auto a = static_cast<uint16_t>(first + static_cast<int>(r) * row + s);
            const auto b = static_cast<uint16_t>(a + row);
            Triangle(m, a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(b + 1));
            Triangle(m, a, static_cast<uint16_t>(b + 1), b);
        }
}

/// Steps of a quarter turn at even angles, as offsets from where a rounding starts on a face
/// of the radius-1 box: tan of 0 to 45 degrees (the other 45 are the neighbouring face's).
std::vector<float> Ticks(float inner, int steps) {
    std::vector<float> t;
    for (int k = steps; k >= 0; --k)
        t.push_back(-inner -
                    std::tan(glm::quarter_pi<float>() * static_cast<float>(k) / static_cast<float>(steps)));
    // With no flat part between, both runs meet at 0 and one tick is enough.
    for (int k = inner > 1e-6f ? 0 : 1; k <= steps; ++k)
        t.push_back(inner +
                    std::tan(glm::quarter_pi<float>() * static_cast<float>(k) / static_cast<float>(steps)));
    return t;
}

void RoundedBox(MeshData& m, glm::vec3 radii, int steps) {
    if (!(radii.x > 0 && radii.y > 0 && radii.z > 0)) {
        Box(m);
        return;
    }
    // Built where the edges are round with radius 1 (half extents 0.5 / radii), each face a grid
    // pushed out onto the rounding, then squeezed into the unit box: positions scale by radii,
    // normals by its inverse (the inverse transpose of a scale).
    const glm::vec3 half = 0.5f / radii;
    const glm::vec3 inner = glm::max(half - 1.0f, glm::vec3(0.0f));
    const std::array<std::vector<float>, 3> ticks{Ticks(inner.x, steps), Ticks(inner.y, steps),
                                                  Ticks(inner.z, steps)};
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f}) {
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            if (sign < 0) std::swap(u, v); // keeps the winding outward, as for the box
            const auto& tu = ticks[static_cast<size_t>(u)];
            const auto& tv = ticks[static_cast<size_t>(v)];
            const auto first = static_cast<uint16_t>(m.vertices.size());
            for (float b : tv)
                for (float a : tu) {
                    glm::vec3 p(0.0f);
                    p[axis] = sign * half[axis];
                    p[u] = a;
                    p[v] = b;
                    const glm::vec3 core = glm::clamp(p, -inner, inner);
                    const glm::vec3 n = glm::normalize(p - core);
                    Add(m, (core + n) * radii, glm::normalize(n / radii));
                }
            const int row = static_cast<int>(tu.size());
            for (int j = 0; j + 1 < static_cast<int>(tv.size()); ++j)
                for (int i = 0; i + 1 < row; ++i) {
                    const auto a = static_cast<uint16_t>(first + j * row + i);
                    const auto b = static_cast<uint16_t>(a + 1), e = static_cast<uint16_t>(a + row);
                    Triangle(m, a, b, static_cast<uint16_t>(e + 1));
                    Triangle(m, a, static_cast<uint16_t>(e + 1), e);
                }
        }
}

/// Half a sphere of horizontal radius 0.5 and height `cap` (at unit size) on each end of a
/// cylinder; the ends' normals are those of their ellipse, so they shade round once stretched.
void Capsule(MeshData& m, float cap, int segments) {
    cap = std::clamp(cap, 1e-3f, 0.5f);
    const int steps = std::max(2, segments / 6); // per quarter turn: smooth normals hide the facets
    std::vector<Ring> rings;
    for (int end = 0; end < 2; ++end)
        for (int k = 0; k <= steps; ++k) {
            // From the bottom pole to the bottom equator, then the top equator to the top pole.
            const float theta = glm::half_pi<float>() *
                                (static_cast<float>(end) + static_cast<float>(k) / static_cast<float>(steps));
            const float up = -std::cos(theta), across = std::sin(theta);
            const float centre = end == 0 ? -(0.5f - cap) : 0.5f - cap;
            rings.push_back(
                {0.5f * across, centre + cap * up, glm::normalize(glm::vec2(across / 0.5f, up / cap))});
        }
    Revolve(m, rings, segments);
}

/// A ring about y of outer radius 0.5: a tube of radius 0.5 * tube across, 0.5 high.
void Torus(MeshData& m, float tube, int segments) {
    tube = std::clamp(tube, 1e-3f, 0.5f);
    const float r = 0.5f * tube, centre = 0.5f - r;
    // A multiple of 4, so that the tube's outermost and topmost rings are among its steps.
    const int around = std::max(4, segments * 3 / 8 / 4 * 4);
    std::vector<Ring> rings;
    // From the inside's bottom round the outside and back: the tube's section walked with the
    // solid on its left.
    for (int k = 0; k <= around; ++k) {
        const float b = -glm::half_pi<float>() +
                        glm::two_pi<float>() * static_cast<float>(k) / static_cast<float>(around);
        const float c = std::cos(b), s = std::sin(b);
        rings.push_back({centre + r * c, 0.5f * s, glm::normalize(glm::vec2(c / r, s / 0.5f))});
    }
    Revolve(m, rings, segments);
}

/// The profile's rings: a flat disc closes an end off the axis, a sharp turn gets two rings
/// (one normal each side), a gentle one a single ring with the sides' normals averaged.
void Lathe(MeshData& m, std::span<const glm::vec2> profile, int segments) {
    if (profile.size() < 2) return;
    std::vector<glm::vec2> points;
    if (profile.front().x > 0) points.push_back({0.0f, profile.front().y});
    points.insert(points.end(), profile.begin(), profile.end());
    if (profile.back().x > 0) points.push_back({0.0f, profile.back().y});
    // Each step's outward normal: the right of the walk. A step of no length has none.
    std::vector<glm::vec2> normals;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const glm::vec2 d = points[i + 1] - points[i];
        normals.push_back(glm::length(d) > 1e-7f ? glm::normalize(glm::vec2(d.y, -d.x)) : glm::vec2(0.0f));
    }
    const float crease = 0.5f; // cos 60 degrees
    std::vector<Ring> rings;
    for (size_t i = 0; i < points.size(); ++i) {
        const glm::vec2 before = i > 0 ? normals[i - 1] : glm::vec2(0.0f);
        const glm::vec2 after = i < normals.size() ? normals[i] : glm::vec2(0.0f);
        const glm::vec2 p = points[i];
        if (before == glm::vec2(0.0f) || after == glm::vec2(0.0f)) {
            rings.push_back({p.x, p.y, before == glm::vec2(0.0f) ? after : before});
        } else if (glm::dot(before, after) < crease) {
            rings.push_back({p.x, p.y, before});
            rings.push_back({p.x, p.y, after});
        } else {
            rings.push_back({p.x, p.y, glm::normalize(before + after)});
        }
    }
    // A step of no length would leave a ring with no normal at all; give it its neighbour's.
    for (size_t i = 0; i < rings.size(); ++i)
        if (rings[i].normal == glm::vec2(0.0f))
            rings[i].normal = i > 0 ? rings[i - 1].normal : glm::vec2(0, -1);
    Revolve(m, rings, segments);
}

/// Whether p lies inside the closed outline (radius, height) by counting crossings of a ray
/// towards larger radii.
bool InsideOutline(const std::vector<glm::vec2>& outline, glm::vec2 p) {
    bool inside = false;
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const glm::vec2 a = outline[i], b = outline[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x))
            inside = !inside;
    }
    return inside;
}

/// Quantised to steps of 1/1024, at most 0.5.
float UnitRounding(float r) { return std::min(0.5f, std::round(r * 1024.0f) / 1024.0f); }

} // namespace

MeshShape MeshShape::Of(const MeshRenderer& r) {
    MeshShape s;
    s.mesh = r.mesh;
    switch (r.mesh) {
    case PrimitiveMesh::RoundedBox:
        for (int axis = 0; axis < 3; ++axis) s.rounding[axis] = UnitRounding(r.rounding / r.size[axis]);
        break;
    case PrimitiveMesh::Capsule:
        // Ends as round as the narrower diameter allows.
        s.rounding = {0.5f, UnitRounding(0.5f * std::min(r.size.x, r.size.z) / r.size.y), 0.5f};
        break;
    case PrimitiveMesh::Torus:
        s.tube = r.tube;
        break;
    case PrimitiveMesh::Lathe:
        s.profile = r.profile;
        break;
    default:
        break;
    }
    return s;
}

bool MeshShapeLess::operator()(const MeshShape& a, const MeshShape& b) const {
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    for (int axis = 0; axis < 3; ++axis)
        if (a.rounding[axis] != b.rounding[axis]) return a.rounding[axis] < b.rounding[axis];
    if (a.tube != b.tube) return a.tube < b.tube;
    return std::lexicographical_compare(
        a.profile.begin(), a.profile.end(), b.profile.begin(), b.profile.end(),
        [](glm::vec2 p, glm::vec2 q) { return p.x != q.x ? p.x < q.x : p.y < q.y; });
}

bool PrimitiveContains(const MeshShape& shape, glm::vec3 p) {
    const float radial = std::sqrt(p.x * p.x + p.z * p.z);
    switch (shape.mesh) {
    case PrimitiveMesh::Box:
        return std::abs(p.x) <= 0.5f && std::abs(p.y) <= 0.5f && std::abs(p.z) <= 0.5f;
    case PrimitiveMesh::Sphere:
        return glm::dot(p, p) <= 0.25f;
    case PrimitiveMesh::Cylinder:
        return std::abs(p.y) <= 0.5f && radial <= 0.5f;
    case PrimitiveMesh::Cone:
        return std::abs(p.y) <= 0.5f && radial <= 0.5f * (0.5f - p.y);
    case PrimitiveMesh::RoundedBox: {
        const glm::vec3 radii = shape.rounding;
        if (!(radii.x > 0 && radii.y > 0 && radii.z > 0))
            return std::abs(p.x) <= 0.5f && std::abs(p.y) <= 0.5f && std::abs(p.z) <= 0.5f;
        const glm::vec3 q = p / radii, inner = glm::max(0.5f / radii - 1.0f, glm::vec3(0.0f));
        return glm::length(q - glm::clamp(q, -inner, inner)) <= 1.0f;
    }
    case PrimitiveMesh::Capsule: {
        const float cap = std::clamp(shape.rounding.y, 1e-3f, 0.5f);
        const float beyond = std::max(0.0f, std::abs(p.y) - (0.5f - cap)) / cap;
        return radial * radial / 0.25f + beyond * beyond <= 1.0f;
    }
    case PrimitiveMesh::Torus: {
        const float r = 0.5f * std::clamp(shape.tube, 1e-3f, 0.5f);
        const float across = (radial - (0.5f - r)) / r, up = p.y / 0.5f;
        return across * across + up * up <= 1.0f;
    }
    case PrimitiveMesh::Lathe: {
        if (shape.profile.size() < 2) return false;
        std::vector<glm::vec2> outline{{0.0f, shape.profile.front().y}};
        outline.insert(outline.end(), shape.profile.begin(), shape.profile.end());
        outline.push_back({0.0f, shape.profile.back().y});
        return InsideOutline(outline, {radial, p.y});
    }
    }
    return false;
}

MeshData BuildPrimitive(const MeshShape& shape, int segments) {
    segments = std::max(3, segments);
    MeshData m;
    switch (shape.mesh) {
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
    case PrimitiveMesh::RoundedBox:
        RoundedBox(m, shape.rounding, std::max(2, segments / 16));
        break;
    case PrimitiveMesh::Capsule:
        Capsule(m, shape.rounding.y, segments);
        break;
    case PrimitiveMesh::Torus:
        Torus(m, shape.tube, segments);
        break;
    case PrimitiveMesh::Lathe:
        Lathe(m, shape.profile, segments);
        break;
    }
    return m;
}

} // namespace engine
