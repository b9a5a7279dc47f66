#include "platform/camera/camera_framing.h"

#include "platform/camera/camera.h"
#include "platform/object/transform.h"

#include <algorithm>

namespace engine {
namespace {

FrameTarget::Framed& LatestTarget() {
    static FrameTarget::Framed framed;
    return framed;
}

} // namespace

void FrameTarget::OnEnable() {
    const Transform* t = GetTransform();
    LatestTarget() = {true, t->Position() + centre, extent};
}

const FrameTarget::Framed& FrameTarget::Latest() { return LatestTarget(); }

void CameraFraming::Apply() {
    const FrameTarget::Framed& target = FrameTarget::Latest();
    Camera* camera = GetComponent<Camera>();
    if (!target.set || !camera || target.extent <= 0 || fill <= 0) return;
    const Rect r = camera->PixelRect();
    if (r.width <= 0 || r.height <= 0) return;
    const bool portrait = r.height >= r.width;
    // The shorter side spans extent / fill world units; the orthographic size is half the height.
    const float shorterSpan = target.extent / fill;
    camera->orthographicSize = portrait ? shorterSpan * 0.5f * r.height / r.width : shorterSpan * 0.5f;
    const glm::vec2 focus = portrait ? portraitFocus : landscapeFocus;
    const float halfH = camera->orthographicSize, halfW = halfH * r.width / r.height;
    // Only x and y: the camera looks along +z and keeps its distance.
    Transform* t = GetTransform();
    const glm::vec3 right = t->Right(), up = t->Up();
    const glm::vec3 offset = right * ((focus.x * 2 - 1) * halfW) + up * ((focus.y * 2 - 1) * halfH);
    const glm::vec3 p = t->Position();
    const glm::vec3 forward = t->Forward();
    // Keep the camera's distance along its forward; move it across so the centre lands on the focus.
    const float along = glm::dot(p - target.centre, forward);
    t->SetPosition(target.centre - offset + forward * along);
}

SNAPFIT_REGISTER(FrameTarget, void) {
    t.Field("extent", &FrameTarget::extent).Field("centre", &FrameTarget::centre);
}

SNAPFIT_REGISTER(CameraFraming, void) {
    t.Field("fill", &CameraFraming::fill)
        .Field("portraitFocus", &CameraFraming::portraitFocus)
        .Field("landscapeFocus", &CameraFraming::landscapeFocus);
}

} // namespace engine
