#pragma once

#include "platform/physics/collider.h"

namespace engine {

/// A box of `size` around `center`, turning and scaling with its object.
class BoxCollider final : public Collider {
    SNAPFIT_OBJECT(BoxCollider)
public:
    glm::vec3 size{1.0f};
    physics::Shape WorldShape() const override;
    glm::vec3 Extent() const override { return size; }
};

} // namespace engine
