#pragma once

#include "platform/camera/camera.h"
#include "platform/object/game_object.h"
#include "platform/world/world.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <optional>

namespace editor {

/// The handle a drag in the scene view works: move, rotate or scale along an axis.
enum class Tool { Move, Rotate, Scale };

/// The scene view's own camera and what is drawn and picked in it. The camera is an
/// orthographic `Camera` on an inactive object of the world, so the game never draws it and
/// the hierarchy leaves it out; it orbits a target point (yaw and pitch in degrees), and
/// zooms by its height. Points on the view are the view's pixels with the origin at the
/// top-left (the widgets' space); the camera's own screen space is bottom-left.
class SceneView {
public:
    /// Makes the camera object in `world`; once per world (a rebuilt world needs a new view).
    explicit SceneView(engine::World& world);

    engine::Camera& Cam() const { return *camera_; }
    engine::GameObject* CameraObject() const { return object_; }

    /// The view's size in pixels (the screen's while it is drawn).
    void SetSize(glm::vec2 size) { size_ = size; }
    glm::vec2 Size() const { return size_; }

    // The camera.
    void Orbit(glm::vec2 pixels);
    void Pan(glm::vec2 pixels);
    /// Wheel notches: positive zooms in.
    void Zoom(float notches);
    /// Front (looking along +z as the game's camera), side (along -x) or top (down).
    enum class View { Front, Side, Top };
    void SetView(View view);
    /// Centres on a point and fits `radius` in the view.
    void Frame(glm::vec3 center, float radius);
    glm::vec3 Target() const { return target_; }
    float Yaw() const { return yaw_; }
    float Pitch() const { return pitch_; }
    float Height() const { return height_; }

    /// World point to view pixels (top-left origin); nothing behind the camera exists in an
    /// orthographic view, so every point has one.
    glm::vec2 ToView(glm::vec3 world) const;
    engine::Ray RayAt(glm::vec2 viewPoint) const;

    /// The nearest shape (a MeshRenderer's, or a collider's) under a view point: its object.
    engine::GameObject* Pick(glm::vec2 viewPoint) const;
    /// The world's gizmos for the view: the ground grid, the game camera's view rectangle.
    void DrawGrid() const;
    void DrawGameCamera() const;

private:
    void Apply();

    engine::World& world_;
    engine::GameObject* object_ = nullptr;
    engine::Camera* camera_ = nullptr;
    glm::vec2 size_{1.0f};
    glm::vec3 target_{0.0f};
    float yaw_ = 20, pitch_ = 20, height_ = 4;
};

/// Distance along a ray to an oriented box (`toLocal` maps world to the box's space, where it
/// spans `center` +- `half`), or nothing when it misses; from inside, 0.
std::optional<float> RayBox(const engine::Ray& ray, const glm::mat4& toLocal, glm::vec3 center,
                            glm::vec3 half);

} // namespace editor
