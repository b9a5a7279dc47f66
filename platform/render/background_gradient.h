#pragma once

#include "platform/base/color.h"
#include "platform/object/component.h"

namespace engine {

/// On a camera's object: the renderer fills that camera's view, behind everything it draws,
/// with a vertical blend from `top` to `bottom` instead of the camera's flat background.
class BackgroundGradient final : public Component {
    SNAPFIT_OBJECT(BackgroundGradient)
public:
    Color top{0.62f, 0.83f, 0.97f, 1};
    Color bottom{1.0f, 0.97f, 0.91f, 1};
};

} // namespace engine
