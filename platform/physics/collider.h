#pragma once

#include "platform/object/component.h"
#include "platform/physics/shape.h"

#include <glm/vec3.hpp>

namespace engine {

class Rigidbody;

/// A collision shape on a game object, in the object's local frame. Colliders take part in
/// queries and trigger contacts while their object is active and they are enabled.
class Collider : public Component {
    SNAPFIT_OBJECT(Collider)
public:
    /// A trigger takes no part in queries; it reports contacts instead.
    bool isTrigger = false;
    glm::vec3 center{0.0f};

    /// The body on this object or the nearest ancestor, if any.
    Rigidbody* AttachedRigidbody() const;
    /// The shape in world space, from the current transform.
    virtual physics::Shape WorldShape() const = 0;
    /// The shape's own size (a box's size, a sphere's radius in x): the physics world compares
    /// it with what it last built to see that the shape changed.
    virtual glm::vec3 Extent() const = 0;

    void OnEnable() override;
    void OnDisable() override;
};

} // namespace engine
