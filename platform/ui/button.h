#pragma once

#include "platform/object/component.h"
#include "platform/object/method_binding.h"
#include "platform/ui/pointer_handlers.h"

namespace engine {

/// A control that calls its onClick when pressed and released on it. Presses reach it through
/// a graphic on its object or below it. In a file:
///   { "type": "Button",
///     "onClick": [ { "target": {"ref": "panel"}, "component": "GameOverPanel", "method": "OnContinue" } ] }
class Button : public Component, public PointerClickHandler {
    SNAPFIT_OBJECT(Button)
public:
    bool interactable = true;
    BoundEvent<> onClick;

    /// Interactable, enabled on an active object, and no CanvasGroup above it says otherwise.
    bool IsInteractable() const;
    /// Clicks it as a press would (nothing happens when it is not interactable).
    void Click();

    void OnPointerClick(const PointerEventData& data) override;
};

} // namespace engine
