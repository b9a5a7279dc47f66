#pragma once

#include "platform/camera/camera_framing.h"
#include "platform/object/component.h"
#include "platform/object/ref.h"
#include "platform/ui/rect_transform.h"

namespace engine {

/// On a panel's object that covers the screen (the win panel's, which its animator shows and
/// hides): each frame it moves and scales its `panel` child, the box it draws, so that the box,
/// measured with everything it draws (a banner standing out of it too), lies in the screen's
/// free space beside the framed model: below it or to its right, whichever lets the box be
/// larger, centred there and scaled down to fit (never up). Its own pivot goes to the box's
/// middle, so an animated scale grows the box in place. Until `framing` has framed something
/// the box keeps its authored place.
///
/// With `room` set, a screen wider than tall gives the box that share of its width on the
/// right whatever the model's size, and the framing keeps the model left of it (Reserve) while
/// the box shows, so a model centred on a wide screen glides aside instead of the box shrinking
/// into the gap beside it. Once the object's PanelAnimator starts hiding it, the model may have
/// the screen back.
class PanelPlacement final : public Component {
    SNAPFIT_OBJECT(PanelPlacement)
public:
    Ref<CameraFraming> framing;
    /// The box, a child anchored at this object's middle: its rectangle and its drawn
    /// descendants' are what must fit.
    Ref<RectTransform> panel;
    /// Canvas units kept clear between the panel and the model (room for its reaction: a sway,
    /// a glow), and between the panel and the screen's edges.
    float gap = 72;
    float margin = 40;
    /// The share of a wide screen's width the box may claim on the right, 0 to 0.8 (0: none).
    float room = 0;

    void LateUpdate() override { Place(); }
    /// The model may have the whole screen again.
    void OnDisable() override;
    /// Places the box now.
    void Place();
    /// Where Place puts the box (with all it draws, at its full size) on the screen now, in
    /// pixels, whether the panel shows or not; false while it has no place (nothing framed yet).
    bool Plan(Rect& pixels) const;

private:
    struct Fit {
        float unit = 1;         ///< pixels per canvas unit
        float scale = 0;        ///< of the box
        glm::vec2 centre{0.0f}; ///< of the box on the screen, pixels
        glm::vec2 middle{0.0f}; ///< of what the box draws, in its own space
        Rect box{};
        bool claim = false;
        float reserveX = 0;
    };
    bool Layout(Fit& fit) const;
};

} // namespace engine
