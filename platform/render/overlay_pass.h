#pragma once

#include "platform/assets/texture_2d.h"
#include "platform/object/ref.h"
#include "platform/ui/graphic.h"

#include <cstdint>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <vector>

namespace engine {

class Camera;
class Font;
class GuiContext;

/// The renderer's drawing of the debug layers: the frame's gizmos in a camera's view after the
/// scene, and the immediate-mode GUI over everything after the UI. It draws nothing when both
/// are empty, so a frame without them is drawn exactly as before. Made and used with a GL
/// context current.
class OverlayPass {
public:
    OverlayPass();
    ~OverlayPass();
    OverlayPass(const OverlayPass&) = delete;
    OverlayPass& operator=(const OverlayPass&) = delete;

    /// Gizmos::Shapes() as lines, depth-tested against the camera's scene.
    void DrawGizmos(const Camera& camera);
    /// The GUI's quads and labels, in that order; labels need `font` and its atlas texture.
    void DrawGui(const GuiContext& gui, const Font& font, unsigned fontTexture);

private:
    struct Gl;
    struct Texture {
        Ref<Texture2D> texture;
        unsigned id = 0;
        uint64_t version = 0;
    };
    unsigned TextureOf(Texture2D& texture);
    /// Draws the batch with this texture and shading mode (as lines, or triangles), and empties it.
    void Draw(unsigned texture, int mode, bool lines = false);

    std::unique_ptr<Gl> gl_;
    std::map<const Texture2D*, Texture> textures_;
    // Reused every frame.
    std::vector<glm::vec3> segments_;
    UiMesh labelMesh_;
};

} // namespace engine
