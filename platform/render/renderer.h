#pragma once

#include "platform/object/ref.h"
#include "platform/render/font.h"
#include "platform/render/overlay_pass.h"
#include "platform/render/shadow_pass.h"
#include "platform/ui/graphic.h"
#include "platform/world/world.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Camera;
class DrawOver;
class MeshGhost;
class MeshRenderer;
class ParticleSystem;
class Sprite;

/// Draws a world with OpenGL ES 3.0 (WebGL 2 in the browser) into the current context's
/// default framebuffer, at the drawing point of every frame: each enabled camera in depth
/// order clears its part of the screen and draws the MeshRenderers (opaque ones first, then
/// the ContactShadows on the ground, then transparent ones far to near, then additive glows)
/// and the live particles; then the UI is drawn over everything, canvas by canvas, in the UI's
/// drawing order. Shapes under a MeshGhost are drawn as see-through stand-ins after the opaque
/// ones; shapes carried under a finger (DrawOver) are drawn last, over the UI, with a soft shadow
/// (see-through there too when a MeshGhost is over them).
///
/// Made once a GL context is current, and added to the world as a system by whoever owns
/// both; it must be removed from the world before it goes.
class Renderer final : public WorldSystem {
public:
    /// `fontFolders` are searched in order for DejaVuSans.ttf and DejaVuSans-Bold.ttf;
    /// without them labels are not drawn (one warning says so).
    Renderer(World& world, const std::vector<std::string>& fontFolders);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void OnDraw() override;
    /// Waits until the frame drawn is done. Where no display shows frames (SDL's offscreen
    /// driver), nothing else retires them, and the driver would keep every frame queued.
    void Finish();
    /// The framebuffer as RGBA rows, top row first.
    std::vector<unsigned char> ReadPixels(int& width, int& height) const;

private:
    struct Gpu;
    struct Texture {
        Ref<Sprite> sprite; ///< Reads as nothing once the sprite is gone: the entry is then stale.
        unsigned id = 0;
    };
    struct Item {
        const MeshRenderer* renderer;
        float depth;
        const MeshGhost* ghost;
        const DrawOver* over;
        /// Its place among the frame's shapes, which settles ties in depth the same way every run.
        size_t order = 0;
    };
    void DrawCamera(const Camera& camera);
    void DrawMesh(const Item& item, const glm::mat4& viewProjection);
    void DrawUi();
    /// What is carried under a finger, with its shadow, over the UI (seen by the main camera).
    void DrawOverUi();
    unsigned SpriteTexture(Sprite* sprite);
    /// Draws the batch with this texture and shading mode, and empties it.
    void Flush(unsigned texture, int mode);

    World& world_;
    std::unique_ptr<Gpu> gpu_;
    Font regular_, bold_;
    std::map<const Sprite*, Texture> textures_;
    /// The debug layers: gizmos after each camera's scene, the immediate-mode GUI last.
    std::unique_ptr<OverlayPass> overlay_;
    /// The models' contact shadows, after the opaque shapes.
    std::unique_ptr<ShadowPass> shadows_;
    // Reused every frame.
    std::vector<Graphic*> graphics_;
    UiMesh textMesh_;
    std::vector<Item> over_;
    std::vector<Item> opaque_, transparent_, ghosts_, glows_;
    std::vector<Camera*> cameras_;
    std::vector<MeshRenderer*> meshes_;
    std::vector<ParticleSystem*> systems_;
    glm::mat4 overViewProjection_{1.0f};
    glm::vec3 overLight_{0.0f}, overToViewer_{0.0f};
};

} // namespace engine
