#pragma once

#include "platform/physics/raycast_hit.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

/// Queries against every collider of the current world. Each takes a layer mask and ignores
/// trigger colliders. Directions are normalised. None allocates once its buffers have grown.
class Physics {
public:
    static bool Linecast(const glm::vec3& start, const glm::vec3& end, RaycastHit& hit, uint32_t layerMask);
    static bool BoxCast(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
                        RaycastHit& hit, const glm::quat& orientation, float maxDistance, uint32_t layerMask);
    /// Every collider the swept box touches, one record each, in no particular order. The
    /// records live in a buffer of the world's that the next call refills: copy what is kept.
    static const std::vector<RaycastHit>& BoxCastAll(const glm::vec3& center, const glm::vec3& halfExtents,
                                                     const glm::vec3& direction, const glm::quat& orientation,
                                                     float maxDistance, uint32_t layerMask);
    /// The same into the caller's buffer (its contents replaced, its capacity reused); returns
    /// how many.
    static size_t BoxCastAll(const glm::vec3& center, const glm::vec3& halfExtents,
                             const glm::vec3& direction, const glm::quat& orientation, float maxDistance,
                             uint32_t layerMask, std::vector<RaycastHit>& hits);
    static bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit& hit,
                           float maxDistance, uint32_t layerMask);
    static bool CheckBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& orientation,
                         uint32_t layerMask);
};

} // namespace engine
