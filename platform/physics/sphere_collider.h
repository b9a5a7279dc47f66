#pragma once

#include "platform/physics/collider.h"

namespace engine {

/// A sphere around `center`; its radius grows with the object's largest scale component.
class SphereCollider final : public Collider {
    SNAPFIT_OBJECT(SphereCollider)
public:
    float radius = 0.5f;
    physics::Shape WorldShape() const override;
    glm::vec3 Extent() const override { return {radius, 0.0f, 0.0f}; }
};

} // namespace engine
