#pragma once

#include "platform/object/component.h"
#include "platform/object/method_binding.h"
#include "platform/ui/pointer_handlers.h"

namespace engine {

/// Press notifications of a UI object bound from data: a press landing on a graphic of this
/// object (or below it, if nothing nearer takes it) calls the methods bound here. Bound methods
/// take a PointerEventData or nothing. It takes a drag that starts on it too, bound or not,
/// so a press on it never drags a scroll list above it (a card pressed to pull out its piece
/// leaves its strip where it is). In a file:
///   { "type": "PointerEvents",
///     "onPointerDown": [ { "target": {"ref": "card"}, "method": "PointerDown" } ] }
class PointerEvents : public Component,
                      public PointerDownHandler,
                      public PointerUpHandler,
                      public PointerClickHandler,
                      public BeginDragHandler,
                      public DragHandler,
                      public EndDragHandler {
    SNAPFIT_OBJECT(PointerEvents)
public:
    BoundEvent<PointerEventData> onPointerDown;
    BoundEvent<PointerEventData> onPointerUp;
    BoundEvent<PointerEventData> onPointerClick;
    BoundEvent<PointerEventData> onBeginDrag;
    BoundEvent<PointerEventData> onDrag;
    BoundEvent<PointerEventData> onEndDrag;

    void OnPointerDown(const PointerEventData& data) override { onPointerDown.Invoke(data); }
    void OnPointerUp(const PointerEventData& data) override { onPointerUp.Invoke(data); }
    void OnPointerClick(const PointerEventData& data) override { onPointerClick.Invoke(data); }
    void OnBeginDrag(const PointerEventData& data) override { onBeginDrag.Invoke(data); }
    void OnDrag(const PointerEventData& data) override { onDrag.Invoke(data); }
    void OnEndDrag(const PointerEventData& data) override { onEndDrag.Invoke(data); }
};

} // namespace engine
