#pragma once

#include "platform/object/component.h"

namespace engine {

/// Marks an object as a body for trigger contacts. Bodies here never move by themselves:
/// a kinematic body (the only kind used) is moved by its transform.
class Rigidbody final : public Component {
    SNAPFIT_OBJECT(Rigidbody)
public:
    bool isKinematic = true;
    bool useGravity = false;

    // A body coming or going changes the contacts of colliders that did not move: the physics
    // world hears of both.
    void Awake() override;
    void OnDestroy() override;
};

} // namespace engine
