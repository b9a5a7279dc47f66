#pragma once

#include "platform/object/component.h"

/// Spawns the fire truck's effect object under posFire, turned by the two aiming marks.
class FireTruckAnimation final : public engine::Component {
    SNAPFIT_OBJECT(FireTruckAnimation)
public:
    engine::Ref<engine::GameObject> fireTruck;
    engine::Ref<engine::Transform> posFire;
    engine::Ref<engine::Transform> pos1;
    engine::Ref<engine::Transform> pos2;

    void FireTruck();
};
