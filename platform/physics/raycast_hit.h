#pragma once

#include "platform/object/ref.h"

#include <glm/vec3.hpp>

namespace engine {

class Collider;

/// One physics hit: the world point, the surface normal there (pointing back at the query),
/// the distance along the query and the collider.
struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0;
    Ref<Collider> collider;
};

} // namespace engine
