#pragma once

#include "game/data/object_type.h"
#include "game/play/sensor.h"
#include "platform/object/component.h"

class ItemObjectInfo;

/// On the root of every piece: its type and the probe that finds the slot under it.
class ItemDrag final : public engine::Component {
    SNAPFIT_OBJECT(ItemDrag)
public:
    ObjectType type = ObjectType::None;
    engine::Ref<Sensor> sensor;
    /// The visible part that glides into the slot alone, or none when the whole piece does.
    engine::Ref<engine::GameObject> itemChild;

    void Start() override;
    /// The slot under the piece: the ItemObjectInfo on the object the sensor hit, or none.
    ItemObjectInfo* CheckRaycast();
};
