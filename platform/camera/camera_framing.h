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
        /// Counts the targets set, so a new one is told from the last even in the same place.
        unsigned serial = 0;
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
///
/// A panel may reserve the screen right of a line (Reserve): the target is then framed in what
/// is left of the area, gliding there over `reserveGlide` seconds and back once the reservation
/// ends (at once with reduced motion). A new target is framed at once where it belongs.
class CameraFraming final : public Component {
    SNAPFIT_OBJECT(CameraFraming)
public:
    static constexpr int EXECUTION_ORDER = -30000;
    float fill = 0.65f;
    float areaFill = 0.9f;
    glm::vec2 portraitFocus{0.5f, 0.62f};
    glm::vec2 landscapeFocus{0.5f, 0.56f};
    float reserveGlide = 0.35f;

    void Awake() override { Apply(); }
    void Update() override;
    void LateUpdate() override { Apply(); }
    /// Frames the latest target now; without one the camera is left as it is.
    void Apply();
    /// The part of the screen, in pixels, to frame the target in.
    void SetArea(const Rect& pixels);
    /// Keeps the target left of `x` (pixels) from now on.
    void Reserve(float x);
    /// Ends the reservation.
    void Release();
    bool Reserved() const { return reserved_; }
    bool HasArea() const { return hasArea_; }
    const Rect& Area() const { return area_; }
    /// Where the framed target's box lies on the screen, in pixels, as of the last Apply;
    /// false before anything was framed.
    bool FramedRect(Rect& pixels) const;

private:
    struct Frame {
        float scale = 0; // pixels per world unit
        glm::vec2 focus{0.0f};
    };
    /// Where the target goes in `area` (none: the screen's focus point).
    Frame FrameIn(const Rect& screen, const Rect* area, glm::vec2 size) const;

    Rect area_{};
    bool hasArea_ = false;
    bool reserved_ = false;
    float reserveX_ = 0;
    /// How far the framing has glided towards the reserved one, 0 to 1.
    float glide_ = 0;
    unsigned lastSerial_ = 0;
    /// The target is new this frame: a reservation made or ended now takes effect at once.
    bool fresh_ = false;
    void Snap();
    Rect framed_{};
    bool hasFramed_ = false;
};

} // namespace engine
