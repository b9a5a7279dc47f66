#pragma once

#include "game/data/object_type.h"
#include "game/play/sensor.h"
#include "platform/object/component.h"
#include "platform/object/ref.h"

#include <cstdint>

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
    /// Scans now (a drop asks this).
    ItemObjectInfo* CheckRaycast();
    /// The same answer, probed once a frame: the first asker of a frame scans and every slot
    /// marker shares what it found. A move of the piece since (its sensor's pose changed) makes
    /// the next asker scan again, so no marker shows a place the piece has left.
    ItemObjectInfo* SlotUnderThisFrame();
    /// How many scans SlotUnderThisFrame has run, for tests and benchmarks.
    int64_t FrameProbes() const { return frameProbes_; }

private:
    int64_t probedFrame_ = -1;
    uint32_t probedPose_ = 0;
    engine::Ref<ItemObjectInfo> probedSlot_;
    int64_t frameProbes_ = 0;
};
