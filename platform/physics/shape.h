#pragma once

// The plain shapes the collision queries take: oriented boxes, spheres, their
// bounds, and Shape, one collider's world shape with its filtering data.
// World frame is left-handed (x right, y up, z forward); rotations are unit
// quaternions.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>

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
class Shape {
public:
    // A sphere of the default size at the origin.
    Shape() { SetSphere(Sphere{}); }

    static Shape MakeBox(const Obb& box, std::uint32_t layer = 0, bool isTrigger = false,
                         void* userData = nullptr);
    static Shape MakeSphere(const Sphere& sphere, std::uint32_t layer = 0, bool isTrigger = false,
                            void* userData = nullptr);

    void SetBox(const Obb& box);
    void SetSphere(const Sphere& sphere);

    ShapeType Type() const { return type_; }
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

} // namespace engine::physics
