#pragma once

#include "platform/object/component.h"

namespace engine {

/// On a FrameTarget's object: when enabled, it measures the shapes under the object (the box
/// of its opaque MeshRenderers, slot stand-ins included, as the main camera sees them) and
/// sets the target's centre and size from them, so a model is framed by its real bounds
/// whatever its parts are.
class FrameToShapes final : public Component {
    SNAPFIT_OBJECT(FrameToShapes)
public:
    void OnEnable() override;
};

} // namespace engine
