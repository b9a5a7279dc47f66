#include "platform/ui/pointer_events.h"

namespace engine {

SNAPFIT_REGISTER(PointerEvents, void) {
    t.Field("onPointerDown", &PointerEvents::onPointerDown)
        .Field("onPointerUp", &PointerEvents::onPointerUp)
        .Field("onPointerClick", &PointerEvents::onPointerClick);
}

} // namespace engine
