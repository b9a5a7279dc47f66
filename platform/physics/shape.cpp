// Shape construction: world shapes from a collider's pose, and the cached
// bounds the queries cull with.
#include "platform/physics/exact.h"

#include <algorithm>
#include <cmath>

namespace engine::physics {

// Places a collider's local box or sphere in the world by scale, then rotation, then position, and
// stores the result in a Shape. Each setter cleans its input first and derives the bounds from the
// cleaned copy. Switching type leaves the other type's old geometry in place.
Aabb exact::boxBounds(const Obb& b) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(b.rotation));
    const glm::vec3 h = glm::abs(b.halfExtents);
    glm::vec3 extent(0.0f);
    for (int i = 0; i < 3; ++i) {
        // Sums each axis's absolute reach: half extents of 1 turned 45 degrees about y reach about
        // 1.414 along x and z.
        extent += glm::abs(m[i]) * h[i];
    }
    return {b.centre - extent, b.centre + extent};
}

Obb WorldBox(const Pose& owner, glm::vec3 localCentre, glm::vec3 size) {
    Obb out;
    out.rotation = glm::normalize(owner.rotation);
    // The scale keeps its sign here, so a mirrored owner moves an offset centre to the other side.
    out.centre = owner.position + out.rotation * (owner.lossyScale * localCentre);
    out.halfExtents = glm::abs(owner.lossyScale * size) * 0.5f;
    return out;
}

Sphere WorldSphere(const Pose& owner, glm::vec3 localCentre, float radius) {
    const glm::vec3 s = glm::abs(owner.lossyScale);
    Sphere out;
    out.centre = owner.position + glm::normalize(owner.rotation) * (owner.lossyScale * localCentre);
    // Scale (1, -3, 2) with radius 0.5 gives 1.5.
    out.radius = std::abs(radius) * std::max(s.x, std::max(s.y, s.z));
    return out;
}

Shape Shape::MakeBox(const Obb& box, std::uint32_t layer, bool isTrigger, void* userData) {
    Shape c;
    c.SetBox(box);
    c.layer = layer;
    c.isTrigger = isTrigger;
    c.userData = userData;
    return c;
}

Shape Shape::MakeSphere(const Sphere& sphere, std::uint32_t layer, bool isTrigger, void* userData) {
    Shape c;
    c.SetSphere(sphere);
    c.layer = layer;
    c.isTrigger = isTrigger;
    c.userData = userData;
    return c;
}

void Shape::SetBox(const Obb& box) {
    type_ = ShapeType::Box;
    box_.centre = box.centre;
    box_.rotation = glm::normalize(box.rotation);
    box_.halfExtents = glm::abs(box.halfExtents);
    boxAxes_ = exact::axesOf(box_.rotation);
    bounds_ = exact::boxBounds(box_);
    boundingCentre_ = box_.centre;
    // The half diagonal reaches the corners at any rotation: (1, 2, 2) gives 3.
    boundingRadius_ = glm::length(box_.halfExtents);
}

void Shape::SetSphere(const Sphere& sphere) {
    type_ = ShapeType::Sphere;
    sphere_.centre = sphere.centre;
    // A negative radius would swap the min and max below.
    sphere_.radius = std::abs(sphere.radius);
    bounds_ = {sphere_.centre - sphere_.radius, sphere_.centre + sphere_.radius};
    boundingCentre_ = sphere_.centre;
    boundingRadius_ = sphere_.radius;
}

} // namespace engine::physics
