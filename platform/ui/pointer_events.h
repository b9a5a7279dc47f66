#pragma once

#include "platform/object/component.h"
#include "platform/object/method_binding.h"
#include "platform/ui/pointer_handlers.h"

namespace engine {

/// Press notifications of a UI object bound from data: a press landing on a graphic of this
/// object (or below it, if nothing nearer takes it) calls the methods bound here. Bound methods
/// take a PointerEventData or nothing. In a file:
///   { "type": "PointerEvents",
///     "onPointerDown": [ { "target": {"ref": "card"}, "method": "PointerDown" } ] }
class PointerEvents : public Component,
                      public PointerDownHandler,
                      public PointerUpHandler,
                      public PointerClickHandler {
    SNAPFIT_OBJECT(PointerEvents)
public:
    BoundEvent<PointerEventData> onPointerDown;
    BoundEvent<PointerEventData> onPointerUp;
    BoundEvent<PointerEventData> onPointerClick;

    void OnPointerDown(const PointerEventData& data) override { onPointerDown.Invoke(data); }
    void OnPointerUp(const PointerEventData& data) override { onPointerUp.Invoke(data); }
    void OnPointerClick(const PointerEventData& data) override { onPointerClick.Invoke(data); }
};

} // namespace engine
