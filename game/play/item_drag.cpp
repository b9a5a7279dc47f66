/*
 * Finds the slot under a piece, either by scanning at once or from a result kept for the frame and
 * pose.
 */
#include "game/play/item_drag.h"

#include "game/play/item_object_info.h"
#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/time/time.h"

void ItemDrag::Start() {
    engine::Transform* first = GetTransform()->GetChild(0);
    itemChild = first ? first->GetGameObject() : nullptr;
    // A first child that carries the sensor is no visible part, so the whole piece glides.
    if (first && first->GetGameObject()->GetComponent<Sensor>()) itemChild = nullptr;
}

ItemObjectInfo* ItemDrag::CheckRaycast() {
    // After a miss the sensor's info still holds an older hit, so the result is tested first.
    if (!sensor->Scan()) return nullptr;
    engine::Collider* hit = sensor->info.collider.Get();
    return hit ? hit->GetGameObject()->GetComponent<ItemObjectInfo>() : nullptr;
}

ItemObjectInfo* ItemDrag::SlotUnderThisFrame() {
    const engine::Transform* pose = sensor ? sensor->GetTransform() : nullptr;
    const int64_t frame = engine::Time::FrameCount();
    // A null answer is reused too, so a still piece over empty space costs one scan a frame.
    if (pose && frame == probedFrame_ && pose->ChangeCount() == probedPose_) return probedSlot_.Get();
    probedSlot_ = CheckRaycast();
    ++frameProbes_;
    probedFrame_ = frame;
    // The pose read now, so that any move from here on counts as a change.
    if (pose) (void)pose->LocalToWorld();
    probedPose_ = pose ? pose->ChangeCount() : 0;
    return probedSlot_.Get();
}

SNAPFIT_REGISTER(ItemDrag, void) { t.Field("type", &ItemDrag::type).Field("sensor", &ItemDrag::sensor); }
