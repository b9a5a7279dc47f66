/*
 * Finds the main camera and converts between screen pixels, the camera's 0..1 viewport and world
 * space. Conversions between screen and world go through the viewport: PixelRect ties it to the
 * screen, orthographicSize and Aspect tie it to the world. The drawing matrices use the same half
 * sizes, position and rotation, so a change to either side must be made in the other, or points
 * and picture no longer agree.
 */
#include "platform/camera/camera.h"

#include "platform/object/reflect.h"
#include "platform/object/transform.h"
#include "platform/time/screen.h"
#include "platform/world/world.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {
namespace {

// The last answer and the world generation it was found in.
struct MainCache {
    int generation = -1;
    Ref<Camera> camera;
};

bool QualifiesAsMain(Camera* c) {
    return c != nullptr && c->IsActiveAndEnabled() && c->GetGameObject()->CompareTag(Camera::MAIN_CAMERA_TAG);
}

} // namespace

Camera* Camera::Main() {
    World* world = World::CurrentOrNull();
    if (world == nullptr) return nullptr;
    // Asked every frame by input code: keep the last answer while it still qualifies.
    static MainCache cache;
    // The Ref reads as null once its camera is destroyed, and null does not qualify, so a stale
    // answer leads to a new search. While no camera qualifies, each call searches again.
    if (cache.generation == World::Generation() && QualifiesAsMain(cache.camera.Get()))
        return cache.camera.Get();
    cache.generation = World::Generation();
    cache.camera.Reset();
    for (Camera* c : world->FindObjectsOfType<Camera>())
        if (QualifiesAsMain(c)) {
            cache.camera.Reset(c);
            break;
        }
    return cache.camera.Get();
}

Rect Camera::PixelRect() const {
    const float w = static_cast<float>(Screen::Width());
    const float h = static_cast<float>(Screen::Height());
    // On an 800 by 600 screen, a rect of (0.5, 0, 0.5, 1) gives x 400, y 0, width 400 and height
    // 600.
    return {rect.x * w, rect.y * h, rect.z * w, rect.w * h};
}

float Camera::Aspect() const {
    const Rect r = PixelRect();
    return r.width > 0 && r.height > 0 ? r.width / r.height : 1.0f;
}

glm::vec3 Camera::ScreenToViewportPoint(const glm::vec3& screen) const {
    const Rect r = PixelRect();
    return {r.width != 0 ? (screen.x - r.x) / r.width : 0.0f,
            r.height != 0 ? (screen.y - r.y) / r.height : 0.0f, screen.z};
}

glm::vec3 Camera::ViewportToScreenPoint(const glm::vec3& viewport) const {
    const Rect r = PixelRect();
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
    const float halfH = orthographicSize;
    const float halfW = orthographicSize * Aspect();
    // Maps 0..1 to -1..1, then scales by the half sizes: with orthographicSize 5 and aspect 2,
    // (0.75, 0.5, 3) becomes (5, 0, 3) in camera space.
    const glm::vec3 local{(viewport.x * 2 - 1) * halfW, (viewport.y * 2 - 1) * halfH, viewport.z};
    const Transform* t = GetTransform();
    return t->Position() + t->Rotation() * local;
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    const Transform* t = GetTransform();
    // Undoes ViewportToWorldPoint in reverse order, so the (5, 0, 3) of its example returns to
    // (0.75, 0.5, 3). A half size of zero gives the middle, 0.5, instead of a division by zero.
    const glm::vec3 local = glm::inverse(t->Rotation()) * (world - t->Position());
    const float halfH = orthographicSize;
    const float halfW = orthographicSize * Aspect();
    return {halfW != 0 ? (local.x / halfW + 1) * 0.5f : 0.5f,
            halfH != 0 ? (local.y / halfH + 1) * 0.5f : 0.5f, local.z};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
    return {ScreenToWorldPoint(glm::vec3(screen, nearClipPlane)), GetTransform()->Forward()};
}

glm::mat4 Camera::WorldToCameraMatrix() const {
    const Transform* t = GetTransform();
    // Scale is left out, so the inverse undoes just a turn and a move, as WorldToViewportPoint
    // does.
    const glm::mat4 cameraToWorld =
        glm::translate(glm::mat4(1.0f), t->Position()) * glm::mat4_cast(t->Rotation());
    return glm::inverse(cameraToWorld);
}

glm::mat4 Camera::ProjectionMatrix() const {
    const float halfH = orthographicSize;
    const float halfW = orthographicSize * Aspect();
    // Left-handed: camera space looks along +z, as the world does.
    return glm::orthoLH_NO(-halfW, halfW, -halfH, halfH, nearClipPlane, farClipPlane);
}

SNAPFIT_REGISTER(Camera, void) {
    t.Field("orthographicSize", &Camera::orthographicSize, FieldRange::Between(0.001, 1e6))
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("rect", &Camera::rect)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("depth", &Camera::depth);
}

} // namespace engine
