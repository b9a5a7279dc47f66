#include "platform/camera/camera_framing.h"

#include "platform/camera/camera.h"
#include "platform/object/transform.h"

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
    const glm::vec2 measured = size.x > 0 && size.y > 0 ? size : glm::vec2(extent);
    LatestTarget() = {true, t->Position() + centre, std::max(measured.x, measured.y), measured};
}

void FrameTarget::Set(const glm::vec3& offset, const glm::vec2& measured) {
    centre = offset;
    size = measured;
    extent = std::max(measured.x, measured.y);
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

void CameraFraming::Apply() {
    const FrameTarget::Framed& target = FrameTarget::Latest();
    Camera* camera = GetComponent<Camera>();
    if (!target.set || !camera || target.extent <= 0 || fill <= 0) return;
    const Rect r = camera->PixelRect();
    if (r.width <= 0 || r.height <= 0) return;
    const glm::vec2 size = target.size.x > 0 && target.size.y > 0 ? target.size : glm::vec2(target.extent);
    // Pixels per world unit: the larger side takes `fill` of the screen's shorter side, as
    // long as the box still fits its area.
    float scale = fill * std::min(r.width, r.height) / std::max(size.x, size.y);
    glm::vec2 focus;
    if (hasArea_) {
        scale = std::min({scale, areaFill * area_.width / size.x, areaFill * area_.height / size.y});
        focus = {area_.x + area_.width * 0.5f, area_.y + area_.height * 0.5f};
    } else {
        const glm::vec2 f = r.height >= r.width ? portraitFocus : landscapeFocus;
        focus = {r.x + f.x * r.width, r.y + f.y * r.height};
    }
    camera->orthographicSize = r.height * 0.5f / scale;
    // Only across: the camera keeps its distance along its forward and moves so the target's
    // centre lands on the focus.
    Transform* t = GetTransform();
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

SNAPFIT_REGISTER(CameraFraming, void) {
    t.Field("fill", &CameraFraming::fill)
        .Field("areaFill", &CameraFraming::areaFill)
        .Field("portraitFocus", &CameraFraming::portraitFocus)
        .Field("landscapeFocus", &CameraFraming::landscapeFocus);
}

} // namespace engine
