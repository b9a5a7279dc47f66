#pragma once

#include "platform/base/color.h"
#include "platform/base/rect.h"
#include "platform/object/component.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

/// A half-line in world space; `direction` has unit length.
struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// An orthographic camera. It looks along its transform's forward (+z in a scene whose camera
/// is not turned), with up along its transform's up; its scale is ignored.
///
/// Spaces:
/// - screen: pixels, origin at the bottom-left of the screen, y up; z is the distance in
///   world units in front of the camera (along its forward).
/// - viewport: the camera's pixel rectangle as 0..1 in x and y; z as for screen points.
///
/// The main camera is the first enabled camera on an active object tagged "MainCamera"; once
/// found it stays the main camera while it still qualifies.
class Camera final : public Component {
    SNAPFIT_OBJECT(Camera)
public:
    static constexpr const char* MAIN_CAMERA_TAG = "MainCamera";

    /// Half the height of the view, in world units.
    float orthographicSize = 5;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    /// The part of the screen it draws to, as fractions: x, y, width, height.
    glm::vec4 rect{0, 0, 1, 1};
    Color backgroundColor{0.5f, 0.75f, 0.95f, 1};
    /// Cameras draw in increasing depth.
    float depth = 0;

    /// The main camera of the current world, or nullptr.
    static Camera* Main();

    /// The camera's part of the screen, in pixels.
    Rect PixelRect() const;
    /// Pixel width over pixel height (1 for an empty rectangle).
    float Aspect() const;

    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 ScreenToViewportPoint(const glm::vec3& screen) const;
    glm::vec3 ViewportToScreenPoint(const glm::vec3& viewport) const;
    glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
    /// The ray from the near plane through this screen point, along the camera's forward.
    Ray ScreenPointToRay(const glm::vec2& screen) const;

    /// World to camera space (camera at the origin looking along +z, y up), for drawing.
    glm::mat4 WorldToCameraMatrix() const;
    /// Camera space to clip space (x, y, z in -1..1, z from near to far), for drawing.
    glm::mat4 ProjectionMatrix() const;
};

} // namespace engine
