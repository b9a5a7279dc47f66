/*
 * Decides whether a button may react and, if so, invokes its bound event; a routed pointer click
 * and a direct call both go through Click, so one check guards both.
 */
#include "platform/ui/button.h"

#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/ui/canvas_group.h"

namespace engine {

bool Button::IsInteractable() const {
    return interactable && IsActiveAndEnabled() && CanvasGroup::InteractableAt(*GetGameObject());
}

void Button::Click() {
    if (IsInteractable()) onClick.Invoke();
}

void Button::OnPointerClick(const PointerEventData& /*data*/) { Click(); }

SNAPFIT_REGISTER(Button, void) {
    t.Field("interactable", &Button::interactable)
        .Field("onClick", &Button::onClick)
        .Method("Click", &Button::Click)
        .Implements<PointerClickHandler>();
}

} // namespace engine
