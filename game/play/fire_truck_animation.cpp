/*
 * Spawns a copy of fireTruck at pos2 with a yaw worked out from the two marks, then hangs it under
 * posFire; no reference is kept, so each call adds another copy.
 */
#include "game/play/fire_truck_animation.h"

#include "core/utils/vector3_utils.h"
#include "platform/object/reflect.h"
#include "platform/world/world.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

using Orvel::Core::Runtime::Utils::Vector3Utils;

void FireTruckAnimation::FireTruck() {
    const glm::vec3 d = pos1->LocalPosition() - pos2->LocalPosition();
    const glm::vec3 forward = pos1->Forward();
    // Unsigned angle in degrees, 0 to 180; a zero vector counts as no turn.
    const float lengths = glm::length(d) * glm::length(forward);
    // Rounding can push the quotient just past 1, where acos returns NaN, hence the clamp.
    const float cosine = lengths > 0 ? glm::clamp(glm::dot(d, forward) / lengths, -1.0f, 1.0f) : 1.0f;
    const float angle = glm::degrees(std::acos(cosine));
    // With d along x and forward along z the angle is 90 and the yaw 270.
    engine::GameObject* spawned = engine::Instantiate(
        *fireTruck, pos2->Position(), engine::Transform::QuatFromEuler(glm::vec3(0, 360 - angle, 0)));
    spawned->GetTransform()->SetParent(posFire, true);
    // Set after parenting, so the 1/40 is relative to posFire.
    spawned->GetTransform()->SetLocalScale(Vector3Utils::One / 40.0f);
}

SNAPFIT_REGISTER(FireTruckAnimation, void) {
    t.Field("fireTruck", &FireTruckAnimation::fireTruck)
        .Required()
        .Field("posFire", &FireTruckAnimation::posFire)
        .Required()
        .Field("pos1", &FireTruckAnimation::pos1)
        .Required()
        .Field("pos2", &FireTruckAnimation::pos2)
        .Required()
        .Method("FireTruck", &FireTruckAnimation::FireTruck);
}
