#pragma once

// Exact analytic collision queries over plain shapes: no scene objects, no
// allocation on the query path (boxCastAll fills a vector the caller owns).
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

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace engine::physics {

inline constexpr std::uint32_t ALL_LAYERS = 0xFFFFFFFFu;
inline constexpr std::uint32_t LAYER_COUNT = 32;

// Oriented box in world space.
struct Obb {
    glm::vec3 centre{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 halfExtents{0.5f};
};

struct Sphere {
    glm::vec3 centre{0.0f};
    float radius = 0.5f;
};

struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};

// World placement of a collider's owner. lossyScale is the owner's world scale
// with any parent shear dropped, as an engine transform reports it.
struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 lossyScale{1.0f};
};

// Box collider given in the owner's local frame (centre offset, full size).
// Negative scale components mirror the box, which leaves its shape unchanged.
Obb WorldBox(const Pose& owner, glm::vec3 localCentre, glm::vec3 size);
// Sphere collider in the owner's local frame; the radius grows with the
// largest scale component so the sphere stays round and encloses the scaled one.
Sphere WorldSphere(const Pose& owner, glm::vec3 localCentre, float radius);

enum class ShapeType : std::uint8_t { Box, Sphere };

// One collider: a world-space shape plus the filtering data the queries read.
// The shape is set through makeBox/makeSphere/setBox/setSphere so the cached
// bounds used for culling always match it.
class Collider {
public:
    // A sphere of the default size at the origin.
    Collider() { SetSphere(Sphere{}); }

    static Collider MakeBox(const Obb& box, std::uint32_t layer = 0, bool isTrigger = false,
                            void* userData = nullptr);
    static Collider MakeSphere(const Sphere& sphere, std::uint32_t layer = 0, bool isTrigger = false,
                               void* userData = nullptr);

    void SetBox(const Obb& box);
    void SetSphere(const Sphere& sphere);

    ShapeType Shape() const { return type_; }
    // Only meaningful for the matching type().
    const Obb& AsBox() const { return box_; }
    const Sphere& AsSphere() const { return sphere_; }

    // World-space box axes (columns), kept in double for the exact tests.
    const glm::dmat3& BoxAxes() const { return boxAxes_; }

    const Aabb& Bounds() const { return bounds_; }
    glm::vec3 BoundingCentre() const { return boundingCentre_; }
    float BoundingRadius() const { return boundingRadius_; }

    // 0..31; a collider on any other layer is never considered by a query.
    std::uint32_t layer = 0;
    // Triggers are skipped by every query here.
    bool isTrigger = false;
    // Opaque to this module; handed back in every Hit.
    void* userData = nullptr;

private:
    // Culling data sits right after the public fields, so a collider that
    // fails the bounds test costs a query only the front of the object.
    ShapeType type_ = ShapeType::Sphere;
    glm::vec3 boundingCentre_{0.0f};
    float boundingRadius_ = 0.0f;
    Aabb bounds_{};
    Obb box_{};
    Sphere sphere_{};
    glm::dmat3 boxAxes_{1.0};
};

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
bool Overlaps(const Collider& a, const Collider& b);

// Casts against a single shape. direction need not be unit (it is normalised);
// maxDistance may be infinite.
std::optional<Contact> CastSegment(glm::vec3 from, glm::vec3 to, const Obb& target);
std::optional<Contact> CastSegment(glm::vec3 from, glm::vec3 to, const Sphere& target);
std::optional<Contact> CastSegment(glm::vec3 from, glm::vec3 to, const Collider& target);

std::optional<Contact> CastBox(const Obb& box, glm::vec3 direction, float maxDistance, const Obb& target);
std::optional<Contact> CastBox(const Obb& box, glm::vec3 direction, float maxDistance, const Sphere& target);
std::optional<Contact> CastBox(const Obb& box, glm::vec3 direction, float maxDistance,
                               const Collider& target);

std::optional<Contact> CastSphere(const Sphere& sphere, glm::vec3 direction, float maxDistance,
                                  const Obb& target);
std::optional<Contact> CastSphere(const Sphere& sphere, glm::vec3 direction, float maxDistance,
                                  const Sphere& target);
std::optional<Contact> CastSphere(const Sphere& sphere, glm::vec3 direction, float maxDistance,
                                  const Collider& target);

// Sweeps whichever shape `moving` holds.
std::optional<Contact> CastShape(const Collider& moving, glm::vec3 direction, float maxDistance,
                                 const Collider& target);

// World queries. A collider takes part when it is not a trigger and
// `layerMask & (1u << layer)` is set. First-hit queries return the smallest
// distance; ties go to the lower index.
std::optional<Hit> LineCast(std::span<const Collider> world, glm::vec3 from, glm::vec3 to,
                            std::uint32_t layerMask = ALL_LAYERS);
std::optional<Hit> BoxCast(std::span<const Collider> world, const Obb& box, glm::vec3 direction,
                           float maxDistance, std::uint32_t layerMask = ALL_LAYERS);
// Replaces the contents of `hits` with one record per collider touched within
// maxDistance, in index order; returns how many. Reuses the vector's capacity.
std::size_t BoxCastAll(std::span<const Collider> world, const Obb& box, glm::vec3 direction,
                       float maxDistance, std::vector<Hit>& hits, std::uint32_t layerMask = ALL_LAYERS);
std::optional<Hit> SphereCast(std::span<const Collider> world, const Sphere& sphere, glm::vec3 direction,
                              float maxDistance, std::uint32_t layerMask = ALL_LAYERS);
bool OverlapBox(std::span<const Collider> world, const Obb& box, std::uint32_t layerMask = ALL_LAYERS);

} // namespace engine::physics
