#include "platform/render/renderer.h"

#include "platform/assets/template.h"
#include "platform/camera/camera.h"
#include "platform/fx/particle_system.h"
#include "platform/log/log.h"
#include "platform/render/background_gradient.h"
#include "platform/render/gl_errors.h"
#include "platform/render/gl_program.h"
#include "platform/render/mesh_ghost.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/primitive_mesh.h"
#include "platform/render/quad_batch.h"
#include "platform/render/quad_shaders.h"
#include "platform/render/render_stats.h"
#include "platform/render/shadow_pass.h"
#include "platform/render/ui_particles.h"
#include "platform/time/screen.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"
#include "platform/ui/gui.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>

namespace engine {
namespace {

/// Pixel height the label font is packed at; labels scale from it.
constexpr float FONT_PIXELS = 64;

// The attribute locations 0 and 1 must match the pointers that ShapeFor sets up. Normals leave
// here at whatever length the matrix gives them; the fragment shader normalizes them after
// interpolation.
const char* MESH_VS = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uMvp;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
void main() {
    vNormal = uNormalMatrix * aNormal;
    gl_Position = uMvp * vec4(aPosition, 1.0);
})";

// One warm light from the upper left and a strong, slightly cool ambient, so no face goes black;
// a faint cool rim where a surface turns away from the viewer sets parts off from the sky.
const char* MESH_FS = R"(#version 300 es
precision mediump float;
in vec3 vNormal;
uniform vec4 uColor;
uniform float uLit;
uniform vec3 uLightDirection;
uniform vec3 uToViewer;
uniform float uGlow;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    if (uGlow > 0.0) {
        // A glow: light that fades from where the surface faces the viewer to its outline.
        float facing = abs(dot(n, uToViewer));
        facing *= facing;
        fragColor = vec4(uColor.rgb, uColor.a * facing * facing);
        return;
    }
    float diffuse = max(dot(n, uLightDirection), 0.0);
    float edge = 1.0 - abs(dot(n, uToViewer));
    float rim = edge * edge * edge;
    vec3 light = vec3(0.56, 0.58, 0.63) + vec3(0.52, 0.48, 0.42) * diffuse;
    vec3 lit = uColor.rgb * light + vec3(0.22, 0.24, 0.3) * rim;
    fragColor = vec4(mix(uColor.rgb, lit, uLit), uColor.a);
})";

using quad_shaders::MODE_COLOUR;
using quad_shaders::MODE_PARTICLE;
using quad_shaders::MODE_SPRITE;
using quad_shaders::MODE_TEXT;

/// Uploads RGBA or single-channel rows given top row first, so that v = 0 is the bottom row.
GLuint UploadTexture(const unsigned char* pixels, int width, int height, int channels) {
    // GL takes the first row it is given as the bottom one (v = 0), so the rows are copied in
    // reverse: with height 3, output row 0 comes from source row 2, and row 2 from row 0.
    std::vector<unsigned char> flipped(static_cast<size_t>(width) * static_cast<size_t>(height) *
                                       static_cast<size_t>(channels));
    const size_t row = static_cast<size_t>(width) * static_cast<size_t>(channels);
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels + static_cast<size_t>(height - 1 - y) * row, row,
                    flipped.data() + static_cast<size_t>(y) * row);
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Rows are tightly packed. GL's default alignment of 4 would expect padding after each row of
    // a one-channel image whose width is not a multiple of 4, and would read it skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, channels == 1 ? GL_R8 : GL_RGBA8, width, height, 0,
                 channels == 1 ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

} // namespace

struct Renderer::Gpu {
    struct Shape {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
    };
    /// A shape's parameters, owning its profile, as the cache's key.
    struct ShapeKey {
        MeshShape shape;
        std::vector<glm::vec2> profile;
        // The view returned points into this key's own profile, so it is good only as long as the
        // key stays where it is; keys in a std::map do not move when others are added.
        operator MeshShape() const { // NOLINT(google-explicit-constructor): the cache looks up by views
            MeshShape view = shape;
            view.profile = profile;
            return view;
        }
    };
    /// Each distinct shape built and uploaded once, on its first draw, and kept for the
    /// renderer's life; looked up by a view, so a draw that finds its mesh allocates nothing.
    std::map<ShapeKey, Shape, MeshShapeLess> shapes;
    const Shape& ShapeFor(const MeshShape& view);
    GLuint meshProgram = 0, quadProgram = 0;
    GLint uMvp = -1, uNormalMatrix = -1, uColor = -1, uLit = -1, uLightDirection = -1, uToViewer = -1,
          uGlow = -1;
    GLint uTransform = -1, uTexture = -1, uMode = -1;
    /// The sky, the particles, the UI and the shadows under carried shapes, drawn in batches.
    QuadBatch batch;
    GLuint white = 0, fontRegular = 0, fontBold = 0;
    GlErrorCheck errors;
};

// Returns the uploaded mesh for a shape, making it on a miss. A miss changes the bound vertex
// array and array buffer, so the caller binds the vertex array it wants after this call. The
// reference stays valid as the cache grows, since map entries do not move.
const Renderer::Gpu::Shape& Renderer::Gpu::ShapeFor(const MeshShape& view) {
    if (auto found = shapes.find(view); found != shapes.end()) return found->second;
    ShapeKey key{view, {view.profile.begin(), view.profile.end()}};
    // The key has copied the profile into its own vector. The borrowed view is dropped because the
    // caller's data may be gone by the next lookup; the key's conversion puts in a view of the
    // copy.
    key.shape.profile = {};
    Shape& shape = shapes.emplace(std::move(key), Shape{}).first->second;
    const MeshData mesh = BuildPrimitive(view);
    glGenVertexArrays(1, &shape.vao);
    glBindVertexArray(shape.vao);
    glGenBuffers(1, &shape.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, shape.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &shape.ibo);
    // The index buffer binding is recorded in the bound vertex array, so binding that array alone
    // is enough to draw later. The indices are 16 bits wide, which DrawMesh's GL_UNSIGNED_SHORT
    // has to match.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, shape.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint16_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    shape.count = static_cast<GLsizei>(mesh.indices.size());
    return shape;
}

Renderer::Renderer(World& world, const std::vector<std::string>& fontFolders)
    : world_(world), gpu_(std::make_unique<Gpu>()) {
    Gpu& g = *gpu_;
    g.meshProgram = LinkProgram(MESH_VS, MESH_FS, "the shape shader");
    g.uMvp = glGetUniformLocation(g.meshProgram, "uMvp");
    g.uNormalMatrix = glGetUniformLocation(g.meshProgram, "uNormalMatrix");
    g.uColor = glGetUniformLocation(g.meshProgram, "uColor");
    g.uLit = glGetUniformLocation(g.meshProgram, "uLit");
    g.uLightDirection = glGetUniformLocation(g.meshProgram, "uLightDirection");
    g.uToViewer = glGetUniformLocation(g.meshProgram, "uToViewer");
    g.uGlow = glGetUniformLocation(g.meshProgram, "uGlow");
    g.quadProgram = LinkProgram(quad_shaders::VS, quad_shaders::FS, "the quad shader");
    g.uTransform = glGetUniformLocation(g.quadProgram, "uTransform");
    g.uTexture = glGetUniformLocation(g.quadProgram, "uTexture");
    g.uMode = glGetUniformLocation(g.quadProgram, "uMode");

    const unsigned char white[4] = {255, 255, 255, 255};
    g.white = UploadTexture(white, 1, 1, 4);

    std::string error;
    for (auto [font, file, texture] : {std::tuple{&regular_, "DejaVuSans.ttf", &g.fontRegular},
                                       std::tuple{&bold_, "DejaVuSans-Bold.ttf", &g.fontBold}}) {
        for (const std::string& folder : fontFolders) {
            const std::string path = (std::filesystem::path(folder) / file).string();
            if (!std::filesystem::exists(path) || !font->Load(path, FONT_PIXELS, error)) continue;
            if (!font->Lacking().empty())
                Log::Warning("renderer: font " + path + " lacks " + CodePoints(font->Lacking()) +
                             ": labels draw '?' for them");
            break;
        }
        if (font->Loaded())
            *texture = UploadTexture(font->Atlas().data(), font->AtlasWidth(), font->AtlasHeight(), 1);
        else
            Log::Warning(std::string("renderer: no font ") + file + " found; labels in it are not drawn" +
                         (error.empty() ? "" : " (" + error + ")"));
    }
    overlay_ = std::make_unique<OverlayPass>();
    shadows_ = std::make_unique<ShadowPass>();
}

Renderer::~Renderer() {
    overlay_.reset();
    shadows_.reset();
    Gpu& g = *gpu_;
    for (auto& [key, s] : g.shapes) {
        glDeleteVertexArrays(1, &s.vao);
        glDeleteBuffers(1, &s.vbo);
        glDeleteBuffers(1, &s.ibo);
    }
    for (GLuint t : {g.white, g.fontRegular, g.fontBold})
        if (t) glDeleteTextures(1, &t);
    for (auto& [sprite, texture] : textures_) glDeleteTextures(1, &texture.id);
    glDeleteProgram(g.meshProgram);
    glDeleteProgram(g.quadProgram);
}

void Renderer::OnDraw() {
    glViewport(0, 0, Screen::Width(), Screen::Height());
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    world_.FindObjectsOfType(cameras_);
    // Few cameras, and a stable sort would take a buffer from the heap every frame.
    for (size_t i = 1; i < cameras_.size(); ++i)
        for (size_t j = i; j > 0 && cameras_[j]->depth < cameras_[j - 1]->depth; --j)
            std::swap(cameras_[j], cameras_[j - 1]);
    GlErrorCheck& errors = gpu_->errors;
    for (const Camera* camera : cameras_) {
        DrawCamera(*camera);
        errors.AfterPass("a camera's scene");
        overlay_->DrawGizmos(*camera);
        errors.AfterPass("the gizmos");
    }
    glViewport(0, 0, Screen::Width(), Screen::Height());
    glDisable(GL_SCISSOR_TEST);
    DrawUi();
    errors.AfterPass("the UI");
    DrawOverUi();
    errors.AfterPass("the shapes over the UI");
    // A world that never drew through its GUI has none.
    if (const GuiContext* gui = world_.GetSystem<GuiContext>())
        overlay_->DrawGui(*gui, regular_, gpu_->fontRegular);
    errors.AfterFrame("the debug GUI");
    RenderStats::EndFrame();
}

void Renderer::Finish() { glFinish(); }

void Renderer::DrawCamera(const Camera& camera) {
    Gpu& g = *gpu_;
    const Rect r = camera.PixelRect();
    const auto x = static_cast<GLint>(r.x), y = static_cast<GLint>(r.y);
    const auto w = static_cast<GLsizei>(r.width), h = static_cast<GLsizei>(r.height);
    if (w <= 0 || h <= 0) return;
    glViewport(x, y, w, h);
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    const Color& bg = camera.backgroundColor;
    glClearColor(bg.r, bg.g, bg.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const glm::mat4 view = camera.WorldToCameraMatrix();
    const glm::mat4 viewProjection = camera.ProjectionMatrix() * view;
    const Transform& eye = *camera.GetTransform();
    // Upper left of the view and towards the viewer.
    const glm::vec3 light = glm::normalize(-0.45f * eye.Right() + 0.8f * eye.Up() - 0.5f * eye.Forward());

    std::vector<Item>&opaque = opaque_, &transparent = transparent_, &ghosts = ghosts_, &glows = glows_;
    opaque.clear();
    transparent.clear();
    ghosts.clear();
    glows.clear();
    const bool main = &camera == Camera::Main();
    if (main) {
        over_.clear();
        overViewProjection_ = viewProjection;
        overLight_ = light;
        overToViewer_ = -eye.Forward();
    }
    world_.FindObjectsOfType(meshes_);
    for (const MeshRenderer* m : meshes_) {
        if (m->SeeThrough() && m->DrawAlpha() <= 0) continue;
        const glm::vec3 centre = view * m->GetTransform()->LocalToWorld()[3];
        // The sorts below need an order on depths, which a NaN from a broken transform would spoil.
        const float depth = std::isfinite(centre.z) ? centre.z : 0.0f;
        const GameObject& object = *m->GetGameObject();
        if (const DrawOver* over = DrawOver::Of(object)) {
            // Carried under a finger: drawn over the UI, by the main camera only; a ghost's
            // shapes (a hint's stand-in for a piece) see-through there too.
            const MeshGhost* ghost = MeshGhost::Of(object);
            if (main && (!ghost || ghost->opacity > 0))
                over_.push_back({m, depth, ghost, over, over_.size()});
            continue;
        }
        if (const MeshGhost* ghost = MeshGhost::Of(object)) {
            if (ghost->opacity > 0) ghosts.push_back({m, depth, ghost, nullptr, ghosts.size()});
            continue;
        }
        std::vector<Item>& list = m->additive ? glows : m->transparent ? transparent : opaque;
        list.push_back({m, depth, nullptr, nullptr, list.size()});
    }
    // The opaque shapes nearest first, so the depth test spares the pixels they hide; the
    // see-through ones farthest first, so each blends over what is behind it.
    std::sort(opaque.begin(), opaque.end(), [](const Item& a, const Item& b) {
        return a.depth != b.depth ? a.depth < b.depth : a.order < b.order;
    });
    std::sort(transparent.begin(), transparent.end(), [](const Item& a, const Item& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
    });

    glUseProgram(g.meshProgram);
    glUniform3fv(g.uLightDirection, 1, glm::value_ptr(light));
    glUniform3fv(g.uToViewer, 1, glm::value_ptr(-eye.Forward()));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    // Every shape is a closed solid: only its faces towards the viewer can show, so the others
    // are culled (see-through ones keep their far side).
    glEnable(GL_CULL_FACE);
    for (const Item& item : opaque) DrawMesh(item, viewProjection);
    glDisable(GL_CULL_FACE);
    if (const auto* gradient = camera.GetComponent<BackgroundGradient>(); gradient && gradient->IsEnabled()) {
        // Two triangles over the whole view at the far plane, after the opaque shapes, so the
        // depth test skips every pixel they cover.
        g.batch.Clear();
        g.batch.Quad({glm::vec3{-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}},
                     {gradient->bottom, gradient->top, gradient->top, gradient->bottom},
                     {glm::vec2{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        glUseProgram(g.quadProgram);
        glUniformMatrix4fv(g.uTransform, 1, GL_FALSE, glm::value_ptr(glm::mat4(1.0f)));
        glDepthMask(GL_FALSE);
        Flush(g.white, MODE_COLOUR);
        glDepthMask(GL_TRUE);
    }
    // Contact shadows lie on the ground among the opaque shapes; the see-through ones come after.
    shadows_->Draw(world_, viewProjection);
    glUseProgram(g.meshProgram);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Ghosts: their depth first, then their colour on the front surface only, so the shapes
    // of one stand-in do not show through each other.
    glEnable(GL_CULL_FACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    for (const Item& item : ghosts) DrawMesh(item, viewProjection);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_EQUAL);
    for (const Item& item : ghosts) DrawMesh(item, viewProjection);
    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);
    for (const Item& item : transparent) DrawMesh(item, viewProjection);
    if (!glows.empty()) {
        // Added light, in any order; the framebuffer's alpha is left as it is.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        glEnable(GL_CULL_FACE);
        glUniform1f(g.uGlow, 1.0f);
        for (const Item& item : glows) DrawMesh(item, viewProjection);
        glUniform1f(g.uGlow, 0.0f);
        glDisable(GL_CULL_FACE);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }

    // Particles: camera-facing soft discs, or streaks along their motion on screen, blended
    // over the scene without writing depth.
    g.batch.Clear();
    const glm::vec3 right = eye.Right(), up = eye.Up();
    world_.FindObjectsOfType(systems_);
    for (const ParticleSystem* system : systems_) {
        // Drawn by the UI instead: its world is screen pixels.
        if (system->GetComponent<UiParticles>()) continue;
        for (const Particle& p : system->Particles()) {
            const ParticleOutline outline = system->Outline(p, right, up);
            const uint32_t base = g.batch.NextVertex();
            for (size_t c = 0; c < outline.corners.size(); ++c)
                g.batch.Vertex(outline.corners[c], p.color,
                               {static_cast<float>(c % 2), ParticleOutline::ROW_V[c / 2]});
            g.batch.Indices(base, ParticleOutline::INDICES);
        }
    }
    if (!g.batch.Empty()) {
        glUseProgram(g.quadProgram);
        glUniformMatrix4fv(g.uTransform, 1, GL_FALSE, glm::value_ptr(viewProjection));
        Flush(g.white, MODE_PARTICLE);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
}

// Draws one shape with the mesh program, which the caller must have made current along with the
// light uniforms and the depth, cull and blend state. It sets only what differs from shape to
// shape.
void Renderer::DrawMesh(const Item& item, const glm::mat4& viewProjection) {
    Gpu& g = *gpu_;
    const MeshRenderer& m = *item.renderer;
    const glm::mat4 model = glm::scale(m.GetTransform()->LocalToWorld(), m.size);
    const glm::mat4 mvp = viewProjection * model;
    // The inverse transpose keeps normals at right angles to their surface under uneven scaling:
    // with a scale of (2, 1, 1) the normal (1, 1, 0) becomes (0.5, 1, 0), where the model matrix
    // would give (2, 1, 0).
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
    // A mesh winds counter-clockwise about its outward normals by the coordinates' right-hand
    // rule, which the screen of this left-handed world shows as clockwise: the faces towards
    // the viewer are clockwise unless the transform mirrors the mesh (a negative scale).
    glFrontFace(glm::determinant(glm::mat3(mvp)) > 0 ? GL_CW : GL_CCW);
    glUniformMatrix4fv(g.uMvp, 1, GL_FALSE, glm::value_ptr(mvp));
    glUniformMatrix3fv(g.uNormalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    glm::vec4 colour(m.color.r, m.color.g, m.color.b, m.DrawAlpha());
    // A ghost's colour moves towards its tint by darken, then up to 65% of the way to its glow by
    // highlight. Its opacity replaces the renderer's own alpha, and a highlight closes up to 45%
    // of the gap to solid: opacity 0.4 at full highlight gives 0.4 + 0.6 * 0.45 = 0.67.
    if (const MeshGhost* ghost = item.ghost) {
        const float h = std::clamp(ghost->highlight, 0.0f, 1.0f);
        const glm::vec3 dark =
            glm::mix(glm::vec3(colour), glm::vec3(ghost->tint.r, ghost->tint.g, ghost->tint.b),
                     std::clamp(ghost->darken, 0.0f, 1.0f));
        const glm::vec3 lifted =
            glm::mix(dark, glm::vec3(ghost->glow.r, ghost->glow.g, ghost->glow.b), 0.65f * h);
        colour =
            glm::vec4(lifted, std::clamp(ghost->opacity + (1.0f - ghost->opacity) * 0.45f * h, 0.0f, 1.0f));
    }
    glUniform4fv(g.uColor, 1, glm::value_ptr(colour));
    glUniform1f(g.uLit, m.lit ? 1.0f : 0.0f);
    const Gpu::Shape& shape = g.ShapeFor(MeshShape::Of(m));
    // A shape that builds to no triangles stays cached with a count of 0, so it is neither rebuilt
    // nor counted as a draw call.
    if (shape.count == 0) return;
    glBindVertexArray(shape.vao);
    glDrawElements(GL_TRIANGLES, shape.count, GL_UNSIGNED_SHORT, nullptr);
    RenderStats::CountDrawCall();
}

void Renderer::DrawOverUi() {
    if (over_.empty()) return;
    Gpu& g = *gpu_;
    // A soft shadow under each carried shape: its bounds on screen as a blurred disc, dropped
    // below and to the right, away from the light.
    g.batch.Clear();
    const glm::mat4 toClip = overViewProjection_;
    glm::vec2 low(1e9f), high(-1e9f);
    const DrawOver* owner = over_.front().over;
    const auto flushShadow = [&] {
        if (high.x < low.x || !owner) return;
        const float drop = owner->shadowDrop;
        const glm::vec4 probe = toClip * glm::vec4(drop, -drop, 0, 0); // a world offset in clip space
        const glm::vec2 c = (low + high) * 0.5f + glm::vec2(probe.x * 0.6f, probe.y);
        const glm::vec2 half = (high - low) * 0.55f + glm::vec2(0.02f);
        const Color shade{0.08f, 0.1f, 0.2f, owner->shadowOpacity};
        g.batch.Quad({glm::vec3{c.x - half.x, c.y - half.y, 0},
                      {c.x - half.x, c.y + half.y, 0},
                      {c.x + half.x, c.y + half.y, 0},
                      {c.x + half.x, c.y - half.y, 0}},
                     shade, {glm::vec2{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    };
    for (const Item& item : over_) {
        if (item.over != owner) {
            flushShadow();
            owner = item.over;
            low = glm::vec2(1e9f);
            high = glm::vec2(-1e9f);
        }
        const glm::mat4 model =
            toClip * glm::scale(item.renderer->GetTransform()->LocalToWorld(), item.renderer->size);
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec4 p = model * glm::vec4(corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f,
                                                  corner & 4 ? 0.5f : -0.5f, 1.0f);
            low = glm::min(low, glm::vec2(p) / p.w);
            high = glm::max(high, glm::vec2(p) / p.w);
        }
    }
    flushShadow();
    glUseProgram(g.quadProgram);
    glUniformMatrix4fv(g.uTransform, 1, GL_FALSE, glm::value_ptr(glm::mat4(1.0f)));
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    Flush(g.white, MODE_PARTICLE);

    // The shapes themselves, depth-tested among themselves only.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(g.meshProgram);
    glUniform3fv(g.uLightDirection, 1, glm::value_ptr(overLight_));
    glUniform3fv(g.uToViewer, 1, glm::value_ptr(overToViewer_));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    for (const Item& item : over_)
        if (!item.ghost && !item.renderer->SeeThrough()) DrawMesh(item, overViewProjection_);
    // Ghosts as in the scene: their depth first, then their colour on the front surface only.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    for (const Item& item : over_)
        if (item.ghost) DrawMesh(item, overViewProjection_);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_EQUAL);
    for (const Item& item : over_)
        if (item.ghost) DrawMesh(item, overViewProjection_);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    for (const Item& item : over_)
        if (!item.ghost && item.renderer->SeeThrough()) DrawMesh(item, overViewProjection_);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
}

// Returns the texture for a sprite, uploading its pixels on first use and answering from the cache
// after that. The result is never 0: no sprite, or one without usable pixels, gives the white
// texture.
unsigned Renderer::SpriteTexture(Sprite* sprite) {
    if (!sprite) return gpu_->white;
    auto found = textures_.find(sprite);
    // A sprite without pixels keeps id 0 and is drawn plain, warned about once.
    if (found != textures_.end() && found->second.sprite.Get() == sprite)
        return found->second.id ? found->second.id : gpu_->white;
    if (found != textures_.end()) { // a sprite gone, and another at its address
        glDeleteTextures(1, &found->second.id);
        textures_.erase(found);
    }
    const auto& pixels = sprite->Pixels();
    // The pixels must be exactly four bytes each, so 2 by 2 needs 16. The signs are checked first,
    // as a negative size would turn into a huge one in the cast.
    const bool ok =
        sprite->width > 0 && sprite->height > 0 &&
        pixels.size() == static_cast<size_t>(sprite->width) * static_cast<size_t>(sprite->height) * 4;
    const unsigned id = ok ? UploadTexture(pixels.data(), sprite->width, sprite->height, 4) : 0;
    if (!ok) Log::Warning("renderer: sprite '" + sprite->assetPath + "' has no pixels; it is drawn plain");
    textures_[sprite] = {Ref<Sprite>(sprite), id};
    return id ? id : gpu_->white;
}

void Renderer::Flush(unsigned texture, int mode) {
    Gpu& g = *gpu_;
    if (g.batch.Empty()) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(g.uTexture, 0);
    glUniform1i(g.uMode, mode);
    g.batch.Draw();
}

void Renderer::DrawUi() {
    Gpu& g = *gpu_;
    EventSystem* events = EventSystem::Find(world_);
    if (!events) return;
    events->CollectGraphicsInDrawingOrder(graphics_);
    glUseProgram(g.quadProgram);
    const glm::mat4 screen =
        glm::ortho(0.0f, static_cast<float>(Screen::Width()), 0.0f, static_cast<float>(Screen::Height()));
    glUniformMatrix4fv(g.uTransform, 1, GL_FALSE, glm::value_ptr(screen));
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);

    unsigned batchTexture = 0;
    int batchMode = MODE_SPRITE;
    for (Graphic* graphic : graphics_) {
        const UiMesh* mesh = &graphic->Mesh();
        unsigned texture = g.white;
        int mode = MODE_SPRITE;
        if (const auto* text = As<Text>(graphic)) {
            const Font& font = text->Bold() ? bold_ : regular_;
            if (!font.Loaded()) continue;
            textMesh_.Clear();
            const RectTransform* rt = text->GetRectTransform();
            font.Layout(text->GetText(), text->FontSize(), text->Alignment(), rt ? rt->GetRect() : Rect{},
                        text->GetColor(), textMesh_);
            mesh = &textMesh_;
            texture = text->Bold() ? g.fontBold : g.fontRegular;
            mode = MODE_TEXT;
        } else if (const auto* image = As<Image>(graphic)) {
            texture = SpriteTexture(image->GetSprite());
        }
        if (texture == g.white && mode == MODE_SPRITE) mode = MODE_COLOUR;
        // A wholly clear graphic (a strip's touch area, a faded panel) leaves no pixel.
        if (mesh->indices.empty() || std::none_of(mesh->vertices.begin(), mesh->vertices.end(),
                                                  [](const UiVertex& v) { return v.color.a > 0; }))
            continue;
        if (texture != batchTexture || mode != batchMode) {
            Flush(batchTexture, batchMode);
            batchTexture = texture;
            batchMode = mode;
        }
        // The mesh holds the graphic's own colour; the canvas groups above it fade it further.
        const float groups =
            graphic->GetGameObject() ? CanvasGroup::AlphaAt(*graphic->GetGameObject()) : 1.0f;
        if (groups <= 0) continue;
        const glm::mat4& toScreen = graphic->GetTransform()->LocalToWorld();
        const uint32_t base = g.batch.NextVertex();
        for (const UiVertex& v : mesh->vertices) {
            Color c = v.color;
            c.a *= groups;
            g.batch.Vertex(glm::vec3(toScreen * glm::vec4(v.position, 1.0f)), c, v.uv);
        }
        g.batch.Indices(base, mesh->indices);
    }
    Flush(batchTexture, batchMode);
}

// Reads the whole screen and sets width and height to its size. GL returns the bottom row first,
// so the rows are reversed the same way as in UploadTexture.
std::vector<unsigned char> Renderer::ReadPixels(int& width, int& height) const {
    width = Screen::Width();
    height = Screen::Height();
    std::vector<unsigned char> rows(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    std::vector<unsigned char> out(rows.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(rows.data() + static_cast<size_t>(height - 1 - y) * row, row,
                    out.data() + static_cast<size_t>(y) * row);
    return out;
}

} // namespace engine
