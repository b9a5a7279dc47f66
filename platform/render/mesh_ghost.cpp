/*
 * Finds which ghost or draw-over component governs an object by walking up its parents, and
 * registers both components' fields.
 */
#include "platform/render/mesh_ghost.h"

#include "platform/object/game_object.h"
#include "platform/object/transform.h"

namespace engine {

// A disabled ghost does not end the walk, so an enabled one further up still applies.
const MeshGhost* MeshGhost::Of(const GameObject& object) {
    for (const Transform* t = object.GetTransform(); t; t = t->Parent())
        if (const auto* ghost = t->GetGameObject()->GetComponent<MeshGhost>(); ghost && ghost->IsEnabled())
            return ghost;
    return nullptr;
}

// Only the topmost object is asked, so a DrawOver stops counting once its object gets a parent.
const DrawOver* DrawOver::Of(const GameObject& object) {
    const Transform* t = object.GetTransform();
    while (t->Parent()) t = t->Parent();
    const auto* over = t->GetGameObject()->GetComponent<DrawOver>();
    return over && over->IsEnabled() ? over : nullptr;
}

SNAPFIT_REGISTER(MeshGhost, void) {
    t.Field("tint", &MeshGhost::tint)
        .Field("darken", &MeshGhost::darken)
        .Field("opacity", &MeshGhost::opacity)
        .Field("glow", &MeshGhost::glow)
        .Field("highlight", &MeshGhost::highlight);
}

SNAPFIT_REGISTER(DrawOver, void) {
    t.Field("shadowDrop", &DrawOver::shadowDrop).Field("shadowOpacity", &DrawOver::shadowOpacity);
}

} // namespace engine
