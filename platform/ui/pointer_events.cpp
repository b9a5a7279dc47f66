/*
 * Describes PointerEvents to the reflection system: its six bound events become fields that data
 * can fill, and its handler interfaces are listed alongside them.
 */
#include "platform/ui/pointer_events.h"
#include "platform/object/reflect.h"

namespace engine {

SNAPFIT_REGISTER(PointerEvents, void) {
    // These strings are the keys used in data files, so renaming one breaks the files that bind
    // it.
    t.Field("onPointerDown", &PointerEvents::onPointerDown)
        .Field("onPointerUp", &PointerEvents::onPointerUp)
        .Field("onPointerClick", &PointerEvents::onPointerClick)
        .Field("onBeginDrag", &PointerEvents::onBeginDrag)
        .Field("onDrag", &PointerEvents::onDrag)
        .Field("onEndDrag", &PointerEvents::onEndDrag)
        .Implements<PointerDownHandler, PointerUpHandler, PointerClickHandler, BeginDragHandler, DragHandler,
                    EndDragHandler>();
}

} // namespace engine
