#pragma once

#include <glm/mat4x4.hpp>
#include <memory>

namespace engine {

class World;

/// The renderer's drawing of the world's ContactShadows: each a flat quad on its model's
/// ground, dark at the middle and fading to nothing at its rim, blended over the opaque scene
/// and depth-tested against it without writing depth, so the model hides what lies behind it.
/// Made and used with a GL context current.
class ShadowPass {
public:
    ShadowPass();
    ~ShadowPass();
    ShadowPass(const ShadowPass&) = delete;
    ShadowPass& operator=(const ShadowPass&) = delete;

    /// Draws them with the camera's view and projection; leaves blending on and depth writes off.
    void Draw(const World& world, const glm::mat4& viewProjection);

private:
    struct Gl;
    std::unique_ptr<Gl> gl_;
};

} // namespace engine
