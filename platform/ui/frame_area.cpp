/*
 * Passes the rectangle between world corners 0 and 2 to the framing, and does nothing while the
 * framing or the RectTransform is absent.
 */
#include "platform/ui/frame_area.h"

#include "platform/object/reflect.h"
#include "platform/ui/rect_transform.h"

namespace engine {

void FrameArea::Hand() {
    const auto* rect = GetComponent<RectTransform>();
    if (!framing || !rect) return;
    const auto corners = rect->GetWorldCorners();
    framing->SetArea(Rect::MinMax(glm::vec2(corners[0]), glm::vec2(corners[2])));
}

SNAPFIT_REGISTER(FrameArea, void) { t.Field("framing", &FrameArea::framing); }

} // namespace engine
