/*
 * Keeps one orthographic camera aimed at a target point and uses it to tell where a world point
 * lands, which ray a pixel casts and which object that ray meets first. Orbiting, panning, zooming
 * and framing change the target, yaw, pitch or height and then call Apply(), which limits the
 * values and writes them to the camera. Projection and picking read that camera together with the
 * view size, so the size must be current before they run.
 */
#include "editor/scene_view.h"

#include "platform/physics/box_collider.h"
#include "platform/physics/sphere_collider.h"
#include "platform/render/gizmos.h"
#include "platform/render/mesh_renderer.h"
#include "platform/time/screen.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace editor {
namespace {

/// Far enough behind the target that nothing of a level is behind the camera.
constexpr float CAMERA_DISTANCE = 60;
// The lower bound stays above zero because Zoom() multiplies the height and could never leave
// zero.
constexpr float MIN_HEIGHT = 0.05f, MAX_HEIGHT = 500;
constexpr float ORBIT_DEGREES_PER_PIXEL = 0.4f;

} // namespace

// Cuts the ray against the box's three pairs of faces in local space and keeps the overlap of the
// three intervals; an empty overlap is a miss. `toLocal` must be invertible.
std::optional<float> RayBox(const engine::Ray& ray, const glm::mat4& toLocal, glm::vec3 center,
                            glm::vec3 half) {
    const glm::vec3 o = glm::vec3(toLocal * glm::vec4(ray.origin, 1.0f)) - center;
    const glm::vec3 d = glm::vec3(toLocal * glm::vec4(ray.direction, 0.0f));
    float near = -std::numeric_limits<float>::infinity(), far = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces the division below would blow up; the ray is between them
        // for its whole length or never.
        if (std::abs(d[i]) < 1e-12f) {
            if (std::abs(o[i]) > half[i]) return std::nullopt;
            continue;
        }
        // With half 0.5, o 2 and d -1 this gives 2.5 and 1.5, so the swap puts the entry before
        // the exit.
        float t0 = (-half[i] - o[i]) / d[i], t1 = (half[i] - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
        if (near > far) return std::nullopt;
    }
    // The whole box lies behind the origin. A negative `near` with `far` at or above 0 means the
    // origin is inside, and t becomes 0.
    if (far < 0) return std::nullopt;
    // The local direction's length turns local parameters back into world distances.
    const float t = std::max(near, 0.0f);
    const glm::vec3 hitLocal = o + d * t;
    const glm::mat4 toWorld = glm::inverse(toLocal);
    const glm::vec3 hit = glm::vec3(toWorld * glm::vec4(hitLocal + center, 1.0f));
    return glm::length(hit - ray.origin);
}

SceneView::SceneView(engine::World& world) : world_(world) {
    object_ = world.CreateGameObject("Scene View Camera");
    camera_ = object_->AddComponent<engine::Camera>();
    camera_->backgroundColor = {0.22f, 0.23f, 0.25f, 1};
    camera_->nearClipPlane = 0.1f;
    // The camera stands 60 from the target, so the range reaches about 60 in front of it and 180
    // beyond.
    camera_->farClipPlane = CAMERA_DISTANCE * 4;
    // Never the game's camera: inactive, so no scene search finds it.
    object_->SetActive(false);
    Apply();
}

void SceneView::Apply() {
    pitch_ = std::clamp(pitch_, -89.9f, 89.9f);
    yaw_ = std::fmod(yaw_, 360.0f);
    height_ = std::clamp(height_, MIN_HEIGHT, MAX_HEIGHT);
    engine::Transform* t = object_->GetTransform();
    // The rotation goes first: Forward() on the next line has to be the new direction, or the
    // target would leave the middle of the view.
    t->SetRotation(engine::Transform::QuatFromEuler({pitch_, yaw_, 0}));
    t->SetPosition(target_ - t->Forward() * CAMERA_DISTANCE);
    camera_->orthographicSize = height_ / 2;
}

void SceneView::Orbit(glm::vec2 pixels) {
    yaw_ += pixels.x * ORBIT_DEGREES_PER_PIXEL;
    pitch_ += pixels.y * ORBIT_DEGREES_PER_PIXEL;
    Apply();
}

void SceneView::Pan(glm::vec2 pixels) {
    // A view 800 pixels high showing 4 units gives 0.005 units per pixel, so a drag of 100 pixels
    // shifts the target by 0.5. It moves against the drag, which makes the scene follow the
    // pointer; y needs no minus because view pixels grow downwards.
    const float unitsPerPixel = height_ / std::max(1.0f, size_.y);
    const engine::Transform* t = object_->GetTransform();
    target_ += (-t->Right() * pixels.x + t->Up() * pixels.y) * unitsPerPixel;
    Apply();
}

void SceneView::Zoom(float notches) {
    // One notch in takes height 4 to 3.4, and one notch out undoes it unless Apply() clamped the
    // result.
    height_ *= std::pow(0.85f, notches);
    Apply();
}

void SceneView::SetView(View view) {
    switch (view) {
    case View::Front:
        yaw_ = 0;
        pitch_ = 0;
        break;
    case View::Side:
        yaw_ = -90;
        pitch_ = 0;
        break;
    case View::Top:
        yaw_ = 0;
        pitch_ = 89.9f;
        break;
    }
    Apply();
}

void SceneView::Frame(glm::vec3 center, float radius) {
    target_ = center;
    const float aspect = size_.x / std::max(1.0f, size_.y);
    // 2.4 radii is the diameter plus a fifth. In a view narrower than high the width decides:
    // radius 1 at aspect 0.5 needs height 4.8 to show a width of 2.4.
    height_ = std::max(radius * 2.4f, radius * 2.4f / std::max(aspect, 0.01f));
    Apply();
}

glm::vec2 SceneView::ToView(glm::vec3 world) const {
    const glm::vec3 s = camera_->WorldToScreenPoint(world);
    return {s.x, size_.y - s.y};
}

engine::Ray SceneView::RayAt(glm::vec2 viewPoint) const {
    // Undoes the flip of ToView(), so a projected point casts a ray back through itself.
    return camera_->ScreenPointToRay({viewPoint.x, size_.y - viewPoint.y});
}

engine::GameObject* SceneView::Pick(glm::vec2 viewPoint) const {
    const engine::Ray ray = RayAt(viewPoint);
    engine::GameObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    // The strict comparison keeps the first shape found at equal distance, so a mesh wins over a
    // collider that coincides with it.
    const auto consider = [&](engine::GameObject* go, std::optional<float> d) {
        if (d && *d < bestDistance) {
            bestDistance = *d;
            best = go;
        }
    };
    for (engine::MeshRenderer* m : world_.FindObjectsOfType<engine::MeshRenderer>()) {
        const engine::Transform* t = m->GetTransform();
        consider(m->GetGameObject(), RayBox(ray, t->WorldToLocal(), glm::vec3(0.0f), m->size * 0.5f));
    }
    for (engine::BoxCollider* b : world_.FindObjectsOfType<engine::BoxCollider>()) {
        const engine::Transform* t = b->GetTransform();
        consider(b->GetGameObject(), RayBox(ray, t->WorldToLocal(), b->center, b->size * 0.5f));
    }
    for (engine::SphereCollider* s : world_.FindObjectsOfType<engine::SphereCollider>()) {
        const engine::Transform* t = s->GetTransform();
        const glm::vec3 c = t->TransformPoint(s->center);
        // A sphere stays a sphere under uneven scale by taking the largest axis: radius 0.5 at
        // scale (1, 2, 1) tests as 1.
        const float r = s->radius * std::max({std::abs(t->LossyScale().x), std::abs(t->LossyScale().y),
                                              std::abs(t->LossyScale().z)});
        const glm::vec3 oc = ray.origin - c;
        // Solves t² + 2bt + q = 0, which holds for a ray direction of length 1. From 5 units in
        // front of a sphere of radius 1, b is -5, q 24 and disc 1, so the hit is at 4.
        const float b = glm::dot(oc, ray.direction), q = glm::dot(oc, oc) - r * r;
        const float disc = b * b - q;
        if (disc < 0) continue;
        const float hit = -b - std::sqrt(disc);
        // A negative near root means the origin is inside (q <= 0, distance 0) or the sphere is
        // behind, which is a miss.
        consider(s->GetGameObject(),
                 hit >= 0 ? std::optional(hit) : (q <= 0 ? std::optional(0.0f) : std::nullopt));
    }
    return best;
}

void SceneView::DrawGrid() const {
    // A ground of unit squares around the target's foot, faint, with the axes through the
    // origin in their colours (x red, z blue).
    const int half = 20;
    // Rounding keeps the lines on whole units while the target moves: at x 3.4 they run from -17
    // to 23.
    const float cx = std::round(target_.x), cz = std::round(target_.z);
    engine::Gizmos::ResetState();
    for (int i = -half; i <= half; ++i) {
        const float x = cx + static_cast<float>(i), z = cz + static_cast<float>(i);
        engine::Gizmos::SetColor(x == 0 ? engine::Color{0.85f, 0.3f, 0.3f, 1}
                                        : engine::Color{0.4f, 0.42f, 0.45f, 1});
        engine::Gizmos::DrawLine({cx - static_cast<float>(half), 0, z},
                                 {cx + static_cast<float>(half), 0, z});
        engine::Gizmos::SetColor(z == 0 ? engine::Color{0.3f, 0.45f, 0.9f, 1}
                                        : engine::Color{0.4f, 0.42f, 0.45f, 1});
        engine::Gizmos::DrawLine({x, 0, cz - static_cast<float>(half)},
                                 {x, 0, cz + static_cast<float>(half)});
    }
    engine::Gizmos::ResetState();
}

void SceneView::DrawGameCamera() const {
    const engine::Camera* game = engine::Camera::Main();
    if (!game) return;
    // The main camera's view at its near plane, as the game's screen shows it.
    const glm::vec3 corners[4] = {game->ViewportToWorldPoint({0, 0, game->nearClipPlane}),
                                  game->ViewportToWorldPoint({1, 0, game->nearClipPlane}),
                                  game->ViewportToWorldPoint({1, 1, game->nearClipPlane}),
                                  game->ViewportToWorldPoint({0, 1, game->nearClipPlane})};
    engine::Gizmos::ResetState();
    engine::Gizmos::SetColor({1, 1, 1, 0.9f});
    for (int i = 0; i < 4; ++i) engine::Gizmos::DrawLine(corners[i], corners[(i + 1) % 4]);
    engine::Gizmos::ResetState();
}

} // namespace editor
