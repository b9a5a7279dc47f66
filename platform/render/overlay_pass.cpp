/*
 * Draws gizmo lines and the GUI's quads and labels with one shader and one shared vertex batch.
 * Both entry points set the viewport, blending and transform themselves, fill the batch, and hand
 * it to Draw, which binds a texture and picks the shading mode. TextureOf keeps a GL copy of each
 * GUI texture, keyed by address and refreshed by version, and DrawGui drops the copies whose
 * texture is gone. Since the batch is shared, it has to be drawn or cleared before other geometry
 * goes in.
 */
#include "platform/render/overlay_pass.h"

#include "platform/camera/camera.h"
#include "platform/render/font.h"
#include "platform/render/gizmos.h"
#include "platform/render/gl_program.h"
#include "platform/render/quad_batch.h"
#include "platform/render/quad_shaders.h"
#include "platform/time/screen.h"
#include "platform/ui/gui.h"

#include <GLES3/gl3.h>

#include <array>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>

namespace engine {
namespace {

constexpr int MODE_TEXTURE = quad_shaders::MODE_SPRITE;
using quad_shaders::MODE_TEXT;

// Fills the GL texture `id`, or a new one when `id` is 0, and returns its name. Reusing the name
// lets a changed texture replace its storage without leaving an old one behind. The texture stays
// bound on the active unit.
GLuint Upload(const std::vector<unsigned char>& rgba, int width, int height, GLuint id) {
    if (id == 0) glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows top first, as the GUI's y runs down: v = 0 is the top row.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps: without this
    // line the texture would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

} // namespace

// Defined here so that the header needs no GL types. A uniform location of -1 is one GL silently
// ignores when it is set.
struct OverlayPass::Gl {
    GLuint program = 0, white = 0;
    GLint uTransform = -1, uTexture = -1, uMode = -1;
    QuadBatch batch;
};

OverlayPass::OverlayPass() : gl_(std::make_unique<Gl>()) {
    Gl& g = *gl_;
    g.program = LinkProgram(quad_shaders::VS, quad_shaders::FS, "the overlay shader");
    g.uTransform = glGetUniformLocation(g.program, "uTransform");
    g.uTexture = glGetUniformLocation(g.program, "uTexture");
    g.uMode = glGetUniformLocation(g.program, "uMode");
    // One opaque white texel: lines go through the texture shader with it and keep their own
    // colour.
    g.white = Upload(std::vector<unsigned char>(4, 255), 1, 1, 0);
}

// Frees the textures and program made here; the font's atlas is passed in by the caller and is not
// deleted.
OverlayPass::~OverlayPass() {
    Gl& g = *gl_;
    glDeleteTextures(1, &g.white);
    for (auto& [key, t] : textures_) glDeleteTextures(1, &t.id);
    glDeleteProgram(g.program);
}

// Returns the GL copy of a texture, uploading it on first use and again whenever its Version()
// differs from the one last uploaded.
unsigned OverlayPass::TextureOf(Texture2D& texture) {
    auto found = textures_.find(&texture);
    // The key is a bare address, which a new texture may take over after an old one is destroyed.
    // The stored Ref tells them apart; with matching versions, the old picture would otherwise be
    // drawn for the new texture.
    if (found != textures_.end() && found->second.texture.Get() != &texture) { // another at its address
        glDeleteTextures(1, &found->second.id);
        textures_.erase(found);
        found = textures_.end();
    }
    if (found == textures_.end())
        found = textures_.emplace(&texture, Texture{Ref<Texture2D>(&texture), 0, 0}).first;
    Texture& t = found->second;
    // A fresh entry has id 0, which forces the upload even if the texture's version is also 0.
    if (t.id == 0 || t.version != texture.Version()) {
        t.id = Upload(texture.Pixels(), texture.Width(), texture.Height(), t.id);
        t.version = texture.Version();
    }
    return t.id;
}

void OverlayPass::Draw(unsigned texture, int mode, bool lines) {
    Gl& g = *gl_;
    // Returns before any GL call, so an empty batch leaves the bound texture and uniforms as they
    // were.
    if (g.batch.Empty()) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(g.uTexture, 0);
    glUniform1i(g.uMode, mode);
    g.batch.Draw(lines ? QuadBatch::Primitive::Lines : QuadBatch::Primitive::Triangles);
}

void OverlayPass::DrawGizmos(const Camera& camera) {
    const auto& shapes = Gizmos::Shapes();
    if (shapes.empty()) return;
    const Rect r = camera.PixelRect();
    if (r.width <= 0 || r.height <= 0) return;
    glViewport(static_cast<GLint>(r.x), static_cast<GLint>(r.y), static_cast<GLsizei>(r.width),
               static_cast<GLsizei>(r.height));
    Gl& g = *gl_;
    g.batch.Clear();
    for (const GizmoShape& s : shapes) {
        // AppendSegments adds to the list, so without this each shape would draw the earlier ones
        // again in its own colour.
        segments_.clear();
        Gizmos::AppendSegments(s, segments_);
        // Points come in pairs, one pair a line; an unpaired last point is ignored, so 5 points
        // give 2 lines.
        for (size_t i = 0; i + 1 < segments_.size(); i += 2)
            g.batch.Line(segments_[i], segments_[i + 1], s.color);
    }
    glUseProgram(g.program);
    const glm::mat4 viewProjection = camera.ProjectionMatrix() * camera.WorldToCameraMatrix();
    glUniformMatrix4fv(g.uTransform, 1, GL_FALSE, glm::value_ptr(viewProjection));
    // Over the scene whatever its depth: the shapes are often inside what they describe.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that the target keeps its coverage: alpha 0.5 over 1 gives 0.5
    // + 1 * 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Lines take the white texture, as sprites do.
    Draw(g.white, MODE_TEXTURE, true);
}

void OverlayPass::DrawGui(const GuiContext& gui, const Font& font, unsigned fontTexture) {
    const auto& quads = gui.Quads();
    const auto& labels = gui.Labels();
    if (quads.empty() && labels.empty()) return;
    Gl& g = *gl_;
    const auto width = static_cast<float>(Screen::Width()), height = static_cast<float>(Screen::Height());
    // Gizmos may have left a camera's viewport set; the GUI spans the whole screen.
    glViewport(0, 0, Screen::Width(), Screen::Height());
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(g.program);
    // GUI pixels: origin at the top-left, y down.
    const glm::mat4 pixels = glm::ortho(0.0f, width, height, 0.0f);
    glUniformMatrix4fv(g.uTransform, 1, GL_FALSE, glm::value_ptr(pixels));
    // Textures gone since the last frame take their GL copies with them.
    for (auto it = textures_.begin(); it != textures_.end();) {
        // This sweep comes after the early return above, so a frame with no GUI leaves dead copies
        // for a later one.
        if (it->second.texture) {
            ++it;
            continue;
        }
        glDeleteTextures(1, &it->second.id);
        it = textures_.erase(it);
    }
    // Quads in order, one draw per run of the same texture.
    Texture2D* current = nullptr;
    g.batch.Clear();
    // GUI textures run top row first: v = 0 at the top-left corner.
    const std::array<glm::vec2, 4> uv{glm::vec2{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const GuiQuad& q : quads) {
        Texture2D* texture = q.texture.Get();
        if (texture == nullptr) continue;
        // Quads are not sorted by texture, since later ones must cover earlier ones: textures A,
        // A, B, A make three draws. The batch must go out before `current` changes, as its quads
        // belong to the old texture.
        if (texture != current && !g.batch.Empty()) Draw(TextureOf(*current), MODE_TEXTURE);
        current = texture;
        const auto& c = q.corners;
        g.batch.Quad(
            {glm::vec3(c[0], 0.0f), glm::vec3(c[1], 0.0f), glm::vec3(c[2], 0.0f), glm::vec3(c[3], 0.0f)},
            q.tint, uv);
    }
    // The loop draws a run only when the next one starts, so the last run is still waiting here.
    if (current != nullptr) Draw(TextureOf(*current), MODE_TEXTURE);
    if (labels.empty() || !font.Loaded() || fontTexture == 0) return;
    // The font lays out in y-up space: each label in a rectangle of its own, flipped into GUI
    // pixels.
    g.batch.Clear();
    for (const GuiLabel& l : labels) {
        labelMesh_.Clear();
        // The rectangle's top edge is y = 0, so text hangs below it at negative y. For a label at
        // y = 100, a vertex at -12 lands at 100 + 12 = 112, further down the screen.
        font.Layout(l.text, l.size, TextAnchor::UpperLeft, Rect{0, -l.size * 1.5f, 4096, l.size * 1.5f},
                    l.color, labelMesh_);
        // Read before the label's vertices are added: its indices count from its own first vertex
        // and need this offset in the shared batch.
        const uint32_t base = g.batch.NextVertex();
        for (const UiVertex& v : labelMesh_.vertices)
            g.batch.Vertex({l.position.x + v.position.x, l.position.y - v.position.y, 0}, v.color, v.uv);
        g.batch.Indices(base, labelMesh_.indices);
    }
    // The atlas's v runs up while GUI textures run down; text keeps the atlas's way.
    Draw(fontTexture, MODE_TEXT);
}

} // namespace engine
