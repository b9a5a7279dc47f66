#pragma once

#include "platform/object/component.h"
#include "platform/object/reflect.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

/// On the root of a model the camera should frame: the model's largest extent as seen by the
/// camera, in world units, around the object's position plus `centre`. The last one enabled
/// is the one framed, and stays framed after it is disabled, until another is enabled.
class FrameTarget final : public Component {
    SNAPFIT_OBJECT(FrameTarget)
public:
    float extent = 4;
    glm::vec3 centre{0.0f};

    void OnEnable() override;

    struct Framed {
        bool set = false;
        glm::vec3 centre{0.0f};
        float extent = 0;
    };
    /// The latest target's centre and extent.
    static const Framed& Latest();
};

/// On an orthographic camera: each frame it sets the camera's size and position so that the
/// latest FrameTarget's extent takes `fill` of the screen's shorter side, with the target's
/// centre at `portraitFocus` (a viewport point) on a portrait screen and at `landscapeFocus`
/// on a landscape one, where the bar and label take more of the height.
class CameraFraming final : public Component {
    SNAPFIT_OBJECT(CameraFraming)
public:
    static constexpr int EXECUTION_ORDER = -30000;
    float fill = 0.65f;
    glm::vec2 portraitFocus{0.5f, 0.62f};
    glm::vec2 landscapeFocus{0.5f, 0.56f};

    void Awake() override { Apply(); }
    void Update() override { Apply(); }
    void LateUpdate() override { Apply(); }
    /// Frames the latest target now; without one the camera is left as it is.
    void Apply();
};

} // namespace engine
