/*
 * Combines the settings of the enabled groups on an object and its ancestors into one alpha or one
 * yes-or-no answer, worked out afresh on each call by a shared walk up the tree.
 */
#include "platform/ui/canvas_group.h"

#include "platform/object/game_object.h"
#include "platform/object/reflect.h"

namespace engine {
namespace {

// The walk starts at the object itself and runs to the root without stopping early. Where it finds
// no group, callers keep their starting value: 1 or true.
template <class F>
void ForEachGroupAbove(const GameObject& object, F&& fn) {
    // Asked for every graphic drawn and every pointer hit, so it walks the components in place.
    for (const Transform* t = object.GetTransform(); t != nullptr; t = t->Parent())
        for (const auto& c : t->GetGameObject()->Components())
            if (const auto* g = As<CanvasGroup>(c.get()); g && !g->IsDestroyed() && g->IsEnabled()) fn(*g);
}

} // namespace

// A group at 0.5 below one at 0.4 gives 0.2.
float CanvasGroup::AlphaAt(const GameObject& object) {
    float a = 1;
    ForEachGroupAbove(object, [&](const CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool CanvasGroup::RaycastsAllowedAt(const GameObject& object) {
    bool allowed = true;
    ForEachGroupAbove(object, [&](const CanvasGroup& g) { allowed = allowed && g.blocksRaycasts; });
    return allowed;
}

bool CanvasGroup::InteractableAt(const GameObject& object) {
    bool allowed = true;
    ForEachGroupAbove(object, [&](const CanvasGroup& g) { allowed = allowed && g.interactable; });
    return allowed;
}

SNAPFIT_REGISTER(CanvasGroup, void) {
    t.Field("alpha", &CanvasGroup::alpha)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("interactable", &CanvasGroup::interactable);
}

} // namespace engine
