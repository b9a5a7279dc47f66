/*
 * Sets the glow of a slot's ghost each frame from the held piece: full when the piece is over this
 * slot, pulsing when only the type matches, none otherwise.
 */
#include "game/play/slot_marker.h"

#include "game/flow/game_controller.h"
#include "game/play/input_controller.h"
#include "game/play/item_drag.h"
#include "game/play/item_object_info.h"
#include "platform/object/game_object.h"
#include "platform/object/transform.h"
#include "platform/time/time.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

const ItemObjectInfo* SlotMarker::Slot() {
    const engine::Transform* parent = GetTransform()->Parent();
    // Looked up again when the parent changes or the kept slot is gone; a parent without
    // ItemObjectInfo is asked on each call.
    if (parent != slotParent_ || (slotParent_ && !slot_)) {
        slotParent_ = parent;
        slot_ = parent ? parent->GetGameObject()->GetComponent<ItemObjectInfo>() : nullptr;
    }
    return slot_.Get();
}

void SlotMarker::Update() {
    engine::MeshGhost* g = ghost.Get();
    if (!g) return;
    // Cleared first, so the early returns below leave the marker dark.
    g->highlight = 0;
    GameController* gc = GameController::Instance();
    const InputController* input = gc ? gc->inputController.Get() : nullptr;
    ItemDrag* piece = input ? input->item.Get() : nullptr;
    if (!piece) return;
    const ItemObjectInfo* slot = Slot();
    if (!slot || piece->type != slot->type) return;
    // The same probe the lift asks, so the glow means exactly that the lift would take it.
    if (piece->SlotUnderThisFrame() == slot) {
        g->highlight = 1;
        return;
    }
    const float phase = static_cast<float>(engine::Time::Now()) * pulseRate * glm::two_pi<float>();
    // The sine is mapped to 0..1, so the glow runs from held to held + pulse; at pulseRate 1 it
    // peaks 0.25 s into each cycle.
    g->highlight = held + pulse * (0.5f + 0.5f * std::sin(phase));
}

SNAPFIT_REGISTER(SlotMarker, void) {
    t.Field("pulseRate", &SlotMarker::pulseRate)
        .Field("held", &SlotMarker::held)
        .Field("pulse", &SlotMarker::pulse)
        .Field("ghost", &SlotMarker::ghost);
}
