#pragma once

// Exact analytic collision queries over plain shapes: no scene objects, no
// allocation on the query path (BoxCastAll fills a vector the caller owns).
//
// World frame is left-handed (x right, y up, z forward); rotations are unit
// quaternions. Touching counts as contact everywhere: shapes whose surfaces
// meet without overlapping volume are reported as hitting / overlapping.
//
// Conventions shared by every cast:
// - distance is measured along the query from its origin (for a line cast,
//   from `from`); it always lies in [0, maxDistance].
// - normal is unit length and points from the collider towards the query shape.
// - a query shape that already overlaps a collider at its origin reports
//   distance 0, point = the query's origin (box/sphere centre, or `from`) and
//   normal = -direction (world up when the direction is zero).
// - box against box: the point is taken on the contact feature at the time of
//   impact (a touching vertex, the middle of the overlapping part of an edge
//   or face, or where two crossing edges meet) and lies on the collider's
//   surface.
// - anything against a sphere collider, or a sphere against a box: the point
//   is the single point of contact, on the collider's surface.

#include "platform/physics/shape.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace engine::physics {

class AabbTree;

// Result of a cast against one shape.
struct Contact {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;
};

// Result of a world query: a Contact plus which collider produced it.
struct Hit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;
    std::uint32_t colliderIndex = 0; // index into the span that was queried
    void* userData = nullptr;        // that collider's userData
};

// Static overlap tests (touching counts). OBB-OBB runs the separating-axis
// test over the 15 candidate axes, sphere-OBB uses the closest point on the box.
bool Overlaps(const Obb& a, const Obb& b);
bool Overlaps(const Sphere& a, const Obb& b);
bool Overlaps(const Obb& a, const Sphere& b);
bool Overlaps(const Sphere& a, const Sphere& b);
// Shape overlap of two colliders; layer and trigger flags are not looked at.
bool Overlaps(const Shape& a, const Shape& b);

// Casts against a single shape. direction need not be unit (it is normalised);
// maxDistance may be infinite.
std::optional<Contact> CastSegment(glm::vec3 from, glm::vec3 to, const Obb& target);
std::optional<Contact> CastSegment(glm::vec3 from, glm::vec3 to, const Sphere& target);
std::optional<Contact> CastSegment(glm::vec3 from, glm::vec3 to, const Shape& target);

std::optional<Contact> CastBox(const Obb& box, glm::vec3 direction, float maxDistance, const Obb& target);
std::optional<Contact> CastBox(const Obb& box, glm::vec3 direction, float maxDistance, const Sphere& target);
std::optional<Contact> CastBox(const Obb& box, glm::vec3 direction, float maxDistance, const Shape& target);

std::optional<Contact> CastSphere(const Sphere& sphere, glm::vec3 direction, float maxDistance,
                                  const Obb& target);
std::optional<Contact> CastSphere(const Sphere& sphere, glm::vec3 direction, float maxDistance,
                                  const Sphere& target);
std::optional<Contact> CastSphere(const Sphere& sphere, glm::vec3 direction, float maxDistance,
                                  const Shape& target);

// Sweeps whichever shape `moving` holds.
std::optional<Contact> CastShape(const Shape& moving, glm::vec3 direction, float maxDistance,
                                 const Shape& target);

// World queries. A collider takes part when it is not a trigger and
// `layerMask & (1u << layer)` is set. First-hit queries return the smallest
// distance; ties go to the lower index.
std::optional<Hit> LineCast(std::span<const Shape> world, glm::vec3 from, glm::vec3 to,
                            std::uint32_t layerMask = ALL_LAYERS);
std::optional<Hit> BoxCast(std::span<const Shape> world, const Obb& box, glm::vec3 direction,
                           float maxDistance, std::uint32_t layerMask = ALL_LAYERS);
// Replaces the contents of `hits` with one record per collider touched within
// maxDistance, in index order; returns how many. Reuses the vector's capacity.
std::size_t BoxCastAll(std::span<const Shape> world, const Obb& box, glm::vec3 direction, float maxDistance,
                       std::vector<Hit>& hits, std::uint32_t layerMask = ALL_LAYERS);
std::optional<Hit> SphereCast(std::span<const Shape> world, const Sphere& sphere, glm::vec3 direction,
                              float maxDistance, std::uint32_t layerMask = ALL_LAYERS);
bool OverlapBox(std::span<const Shape> world, const Obb& box, std::uint32_t layerMask = ALL_LAYERS);

// The same queries, walking a tree whose leaves hold indices into `world`
// and whose leaf boxes contain those shapes' bounds (every shape of `world`
// that may be hit must have a leaf). Only the shapes the query can reach are
// looked at; the results are the same as the plain loop's, to the bit and in
// the same order. Not for use from several threads on one tree at once.
std::optional<Hit> LineCast(std::span<const Shape> world, const AabbTree& tree, glm::vec3 from, glm::vec3 to,
                            std::uint32_t layerMask = ALL_LAYERS);
std::optional<Hit> BoxCast(std::span<const Shape> world, const AabbTree& tree, const Obb& box,
                           glm::vec3 direction, float maxDistance, std::uint32_t layerMask = ALL_LAYERS);
std::size_t BoxCastAll(std::span<const Shape> world, const AabbTree& tree, const Obb& box,
                       glm::vec3 direction, float maxDistance, std::vector<Hit>& hits,
                       std::uint32_t layerMask = ALL_LAYERS);
std::optional<Hit> SphereCast(std::span<const Shape> world, const AabbTree& tree, const Sphere& sphere,
                              glm::vec3 direction, float maxDistance, std::uint32_t layerMask = ALL_LAYERS);
bool OverlapBox(std::span<const Shape> world, const AabbTree& tree, const Obb& box,
                std::uint32_t layerMask = ALL_LAYERS);

} // namespace engine::physics
