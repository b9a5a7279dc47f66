/*
 * Shows or hides the slot's marker, and does nothing for a slot without one.
 */
#include "game/play/item_object_info.h"

#include "platform/object/game_object.h"
#include "platform/object/reflect.h"

void ItemObjectInfo::SetActiveMesh(bool mesh) {
    if (meshRenderer) meshRenderer->SetActive(mesh);
}

// Named as a friend in the class, so registration can reach the private meshRenderer.
struct ItemObjectInfoFields {
    static auto Marker() { return &ItemObjectInfo::meshRenderer; }
};

SNAPFIT_REGISTER(ItemObjectInfo, void) {
    t.Field("type", &ItemObjectInfo::type).Field("meshRenderer", ItemObjectInfoFields::Marker());
}
