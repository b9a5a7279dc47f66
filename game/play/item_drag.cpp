/*
 * Decides at Start which part of the piece glides, and on a drop turns the sensor's hit into a
 * slot.
 */
#include "game/play/item_drag.h"

#include "game/play/item_object_info.h"
#include "platform/object/game_object.h"
#include "platform/object/reflect.h"

void ItemDrag::Start() {
    engine::Transform* first = GetTransform()->GetChild(0);
    itemChild = first ? first->GetGameObject() : nullptr;
    // A first child that carries the Sensor is the probe, so the piece then glides whole.
    if (first && first->GetGameObject()->GetComponent<Sensor>()) itemChild = nullptr;
}

ItemObjectInfo* ItemDrag::CheckRaycast() {
    if (!sensor->Scan()) return nullptr;
    engine::Collider* hit = sensor->info.collider.Get();
    return hit ? hit->GetGameObject()->GetComponent<ItemObjectInfo>() : nullptr;
}

SNAPFIT_REGISTER(ItemDrag, void) { t.Field("type", &ItemDrag::type).Field("sensor", &ItemDrag::sensor); }
