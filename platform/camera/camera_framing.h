#pragma once

#include "platform/base/rect.h"
#include "platform/object/component.h"
#include "platform/object/reflect.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

/// On the root of a model the camera should frame: the model's largest extent as seen by the
/// camera, in world units, around the object's position plus `centre`; `size`, when set, is
/// its width and height as the camera sees them (and `extent` their larger). The last one
/// enabled is the one framed, and stays framed after it is disabled, until another is enabled.
class FrameTarget final : public Component {
    SNAPFIT_OBJECT(FrameTarget)
public:
    float extent = 4;
    glm::vec3 centre{0.0f};
    glm::vec2 size{0.0f};

    void OnEnable() override;
    /// Sets the framed box (`offset` from the object's position, `measured` width and height)
    /// and frames it at once if this target is enabled.
    void Set(const glm::vec3& offset, const glm::vec2& measured);

    struct Framed {
        bool set = false;
        glm::vec3 centre{0.0f};
        float extent = 0;
        /// Width and height as the camera sees them.
        glm::vec2 size{0.0f};
    };
    /// The latest target's centre and extent.
    static const Framed& Latest();
};

/// On an orthographic camera: each frame it sets the camera's size and position so that the
/// latest FrameTarget's extent takes `fill` of the screen's shorter side, with the target's
/// centre at the middle of the area set by SetArea (the screen between the level label and
/// the card bar), where the target takes at most `areaFill` of the area's width and height.
/// Until an area is set the centre goes to `portraitFocus` (a viewport point) on a portrait
/// screen and to `landscapeFocus` on a landscape one.
class CameraFraming final : public Component {
    SNAPFIT_OBJECT(CameraFraming)
public:
    static constexpr int EXECUTION_ORDER = -30000;
    float fill = 0.65f;
    float areaFill = 0.9f;
    glm::vec2 portraitFocus{0.5f, 0.62f};
    glm::vec2 landscapeFocus{0.5f, 0.56f};

    void Awake() override { Apply(); }
    void Update() override { Apply(); }
    void LateUpdate() override { Apply(); }
    /// Frames the latest target now; without one the camera is left as it is.
    void Apply();
    /// The part of the screen, in pixels, to frame the target in.
    void SetArea(const Rect& pixels);
    bool HasArea() const { return hasArea_; }
    const Rect& Area() const { return area_; }
    /// Where the framed target's box lies on the screen, in pixels, as of the last Apply;
    /// false before anything was framed.
    bool FramedRect(Rect& pixels) const;

private:
    Rect area_{};
    bool hasArea_ = false;
    Rect framed_{};
    bool hasFramed_ = false;
};

} // namespace engine
