#pragma once

#include "platform/object/component.h"
#include "platform/object/ref.h"
#include "platform/object/reflect.h"
#include "platform/render/mesh_ghost.h"

class ItemObjectInfo;

/// On a slot's marker (a ghost of the missing piece, child of the slot): while a piece of the
/// slot's type is held it pulses gently, and glows strongly while the held piece's probe finds
/// this slot, so a lift there would take it. The markers share one probe a frame: the held
/// piece's (ItemDrag::SlotUnderThisFrame), asked only by markers of the piece's type.
class SlotMarker final : public engine::Component {
    SNAPFIT_OBJECT(SlotMarker)
public:
    /// Pulses a second while a matching piece is held.
    float pulseRate = 1.4f;
    /// Highlight while a matching piece is held: from `held` to `held` + `pulse`; over the slot: 1.
    float held = 0.25f;
    float pulse = 0.25f;
    engine::Ref<engine::MeshGhost> ghost;

    void Update() override;

private:
    /// The slot this marker belongs to (its parent's), kept for the parent it was found under.
    const ItemObjectInfo* Slot();

    const engine::Transform* slotParent_ = nullptr;
    engine::Ref<ItemObjectInfo> slot_;
};
