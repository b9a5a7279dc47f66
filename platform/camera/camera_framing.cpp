/*
 * Keeps a camera sized and placed so that the latest target sits at a chosen spot on the screen.
 * FrameTarget publishes its box to one static record shared by the whole program, with a serial
 * that rises each time. CameraFraming's Update compares that serial with the last it saw and moves
 * glide_ towards the reserved or free framing; Apply then turns the record, the area and glide_
 * into the camera's size and position.
 */
#include "platform/camera/camera_framing.h"

#include "platform/camera/camera.h"
#include "platform/object/transform.h"
#include "platform/time/reduced_motion.h"
#include "platform/time/time.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace engine {
namespace {

FrameTarget::Framed& LatestTarget() {
    static FrameTarget::Framed framed;
    return framed;
}

} // namespace

void FrameTarget::OnEnable() {
    const Transform* t = GetTransform();
    // Both sides must be positive for `size` to count: 3 by 0 with an extent of 4 is framed as 4
    // by 4. The position is copied, so later movement of the object is not followed until this
    // runs again.
    const glm::vec2 measured = size.x > 0 && size.y > 0 ? size : glm::vec2(extent);
    const unsigned serial = LatestTarget().serial + 1;
    LatestTarget() = {true, t->Position() + centre, std::max(measured.x, measured.y), measured, serial};
}

void FrameTarget::Set(const glm::vec3& offset, const glm::vec2& measured) {
    centre = offset;
    size = measured;
    extent = std::max(measured.x, measured.y);
    // Publishing again raises the serial, so the new box is cut to, not glided to.
    if (IsActiveAndEnabled()) OnEnable();
}

const FrameTarget::Framed& FrameTarget::Latest() { return LatestTarget(); }

void CameraFraming::SetArea(const Rect& pixels) {
    area_ = pixels;
    hasArea_ = pixels.width > 0 && pixels.height > 0;
}

bool CameraFraming::FramedRect(Rect& pixels) const {
    pixels = framed_;
    return hasFramed_;
}

void CameraFraming::Reserve(float x) {
    reserved_ = true;
    reserveX_ = x;
    Snap();
}

void CameraFraming::Release() {
    // reserveX_ is kept, since Apply still needs the line while the framing glides back.
    reserved_ = false;
    Snap();
}

void CameraFraming::Snap() {
    const float goal = reserved_ ? 1.0f : 0.0f;
    // Otherwise Update does the gliding. When glide_ is already at the goal, a changed line is
    // picked up by the next Apply.
    if ((!fresh_ && !ReducedMotion::On()) || glide_ == goal) return;
    glide_ = goal;
    Apply();
}

void CameraFraming::Update() {
    const float goal = reserved_ ? 1.0f : 0.0f;
    const FrameTarget::Framed& target = FrameTarget::Latest();
    fresh_ = target.serial != lastSerial_;
    if (fresh_ || reserveGlide <= 0 || ReducedMotion::On()) {
        // A new model is framed where it belongs, not glided in from the last one's place; with
        // reduced motion every change of framing is a cut.
        glide_ = goal;
    } else {
        // With the default 0.35 seconds, a frame of 0.035 moves glide_ by 0.1. The min and max
        // below stop it at the goal.
        const float step = Time::DeltaTime() / reserveGlide;
        glide_ = goal > glide_ ? std::min(goal, glide_ + step) : std::max(goal, glide_ - step);
    }
    lastSerial_ = target.serial;
    Apply();
}

CameraFraming::Frame CameraFraming::FrameIn(const Rect& r, const Rect* area, glm::vec2 size) const {
    // Pixels per world unit: the larger side takes `fill` of the screen's shorter side, as
    // long as the box still fits its area.
    Frame f{fill * std::min(r.width, r.height) / std::max(size.x, size.y), {}};
    if (area) {
        // The tightest limit wins. On a 1000 by 2000 screen with default settings, a 4 by 2 box
        // asks for 650 / 4 = 162.5; an area 600 by 400 allows 540 / 4 = 135 across and 360 / 2 =
        // 180 up, so the scale is 135.
        f.scale = std::min({f.scale, areaFill * area->width / size.x, areaFill * area->height / size.y});
        f.focus = area->Center();
    } else {
        const glm::vec2 at = r.height >= r.width ? portraitFocus : landscapeFocus;
        f.focus = {r.x + at.x * r.width, r.y + at.y * r.height};
    }
    return f;
}

void CameraFraming::Apply() {
    const FrameTarget::Framed& target = FrameTarget::Latest();
    Camera* camera = GetComponent<Camera>();
    // Leaving early keeps both the camera and the last framed box as they were.
    if (!target.set || !camera || target.extent <= 0 || fill <= 0) return;
    const Rect r = camera->PixelRect();
    if (r.width <= 0 || r.height <= 0) return;
    const glm::vec2 size = target.size.x > 0 && target.size.y > 0 ? target.size : glm::vec2(target.extent);
    const Rect whole = hasArea_ ? area_ : r;
    Frame f = FrameIn(r, hasArea_ ? &area_ : nullptr, size);
    // A line at or left of the area's edge leaves no room, so the reservation is then ignored.
    if (glide_ > 0 && reserveX_ > whole.x) {
        const Rect left{whole.x, whole.y, std::min(whole.width, reserveX_ - whole.x), whole.height};
        const Frame aside = FrameIn(r, &left, size);
        // A glide_ of 0.25 gives 0.0625 * 2.5 = 0.156, and 0.5 gives 0.5.
        const float t = glide_ * glide_ * (3 - 2 * glide_); // eased at both ends
        f = {f.scale + (aside.scale - f.scale) * t, f.focus + (aside.focus - f.focus) * t};
    }
    const float scale = f.scale;
    const glm::vec2 focus = f.focus;
    // The camera's size is half the view's height in world units: 2000 pixels at a scale of 135
    // give about 7.4.
    camera->orthographicSize = r.height * 0.5f / scale;
    // Only across: the camera keeps its distance along its forward and moves so the target's
    // centre lands on the focus.
    Transform* t = GetTransform();
    // World units from the screen's middle to the focus. The camera moves the opposite way: a
    // focus 270 pixels above the middle at a scale of 135 puts it 2 units below the target's
    // centre.
    const glm::vec2 fromMiddle = (focus - glm::vec2(r.x + r.width * 0.5f, r.y + r.height * 0.5f)) / scale;
    const glm::vec3 offset = t->Right() * fromMiddle.x + t->Up() * fromMiddle.y;
    const glm::vec3 forward = t->Forward();
    const float along = glm::dot(t->Position() - target.centre, forward);
    t->SetPosition(target.centre - offset + forward * along);
    framed_ = {focus.x - size.x * scale * 0.5f, focus.y - size.y * scale * 0.5f, size.x * scale,
               size.y * scale};
    hasFramed_ = true;
}

SNAPFIT_REGISTER(FrameTarget, void) {
    t.Field("extent", &FrameTarget::extent)
        .Field("centre", &FrameTarget::centre)
        .Field("size", &FrameTarget::size);
}

// A reserveGlide of 0 is within the range: Update then jumps to the goal and skips the division.
SNAPFIT_REGISTER(CameraFraming, void) {
    t.Field("fill", &CameraFraming::fill)
        .Field("areaFill", &CameraFraming::areaFill)
        .Field("portraitFocus", &CameraFraming::portraitFocus)
        .Field("landscapeFocus", &CameraFraming::landscapeFocus)
        .Field("reserveGlide", &CameraFraming::reserveGlide, FieldRange::Between(0, 10));
}

} // namespace engine
