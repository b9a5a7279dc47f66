#pragma once

#include "platform/camera/camera_framing.h"
#include "platform/object/component.h"
#include "platform/object/ref.h"

namespace engine {

/// On a RectTransform under a screen-space canvas that marks the screen left to the model
/// (between the level label and the card bar, in canvas units, so it follows the UI's scale):
/// each frame it hands its screen rectangle to `framing`, which centres the model in it from
/// then on.
class FrameArea final : public Component {
    SNAPFIT_OBJECT(FrameArea)
public:
    /// Before CameraFraming's late update, so the area it frames in is this frame's.
    static constexpr int EXECUTION_ORDER = CameraFraming::EXECUTION_ORDER - 1;
    Ref<CameraFraming> framing;

    void LateUpdate() override { Hand(); }

private:
    void Hand();
};

} // namespace engine
