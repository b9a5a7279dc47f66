#include "tools/card_drawing.h"

#include "platform/assets/asset_store.h"
#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/png.h"
#include "platform/render/primitive_mesh.h"

#include <algorithm>
#include <cmath>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <limits>

namespace snapfit::tools {
namespace {

using engine::MeshRenderer;

constexpr int SIZE = CARD_SIZE;
constexpr int SUPER = 3; // samples per pixel along each axis
constexpr int MARGIN = 12;
constexpr int DEPTH_STEPS = 160;
constexpr float MIN_SHORT = 40;

/// The index of (x, y) in a row-major grid `width` wide, in size_t before it can overflow an int.
size_t At(int x, int y, int width) {
    return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

struct Shape {
    const MeshRenderer* renderer;
    engine::MeshShape mesh;
    glm::mat4 toLocal; // from the piece root's space
    /// Where the shape can be, across the view (x, y in the root's space): every shape lies in
    /// its unit box, so a sample outside these bounds cannot be inside it.
    glm::vec2 lo, hi;
};

bool Inside(const Shape& s, glm::vec3 p) {
    return engine::PrimitiveContains(s.mesh, glm::vec3(s.toLocal * glm::vec4(p, 1)) / s.renderer->size);
}

/// Grows every shape by GROW samples into the background around it, the nearest shape winning:
/// a lid, a ladder rail or a barrel seen edge-on is a line a pixel or two wide, faint on a card
/// at arm's length, and this gives it a stroke that reads. Broad shapes barely change.
constexpr int GROW = SUPER * 2;

void Thicken(std::vector<int>& seen, int n) {
    const std::vector<int> before = seen;
    for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx) {
            if (before[At(sx, sy, n)] >= 0) continue;
            int best = -1, bestDistance = GROW * GROW + 1;
            for (int dy = -GROW; dy <= GROW; ++dy)
                for (int dx = -GROW; dx <= GROW; ++dx) {
                    const int x = sx + dx, y = sy + dy, d = dx * dx + dy * dy;
                    if (x < 0 || y < 0 || x >= n || y >= n || d >= bestDistance) continue;
                    const int s = before[At(x, y, n)];
                    if (s < 0) continue;
                    best = s;
                    bestDistance = d;
                }
            seen[At(sx, sy, n)] = best;
        }
}

bool WritePicture(const std::string& outPath, int size, const std::vector<unsigned char>& rgba,
                  std::string& error) {
    const std::string full = engine::AssetStore::Get().Root() + "/" + outPath;
    std::string why;
    if (engine::WritePng(full, size, size, rgba, why)) return true;
    error = full + ": cannot be written (" + why + ")";
    return false;
}

} // namespace

bool DrawCard(const engine::GameObject& piece, std::vector<unsigned char>& rgba, std::string& error) {
    const glm::mat4 rootToWorld = piece.GetTransform()->LocalToWorld();
    const glm::mat4 worldToRoot = glm::inverse(rootToWorld);
    std::vector<Shape> shapes;
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const MeshRenderer* r : piece.GetComponentsInChildren<MeshRenderer>(true)) {
        const glm::mat4 toRoot = worldToRoot * r->GetTransform()->LocalToWorld();
        Shape s{r, engine::MeshShape::Of(*r), glm::inverse(toRoot),
                glm::vec2(std::numeric_limits<float>::max()), glm::vec2(-std::numeric_limits<float>::max())};
        for (int c = 0; c < 8; ++c) {
            const glm::vec3 corner((c & 1 ? 0.5f : -0.5f) * r->size.x, (c & 2 ? 0.5f : -0.5f) * r->size.y,
                                   (c & 4 ? 0.5f : -0.5f) * r->size.z);
            const glm::vec3 p = glm::vec3(toRoot * glm::vec4(corner, 1));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
            s.lo = glm::min(s.lo, glm::vec2(p));
            s.hi = glm::max(s.hi, glm::vec2(p));
        }
        // A hair wider than the corners, for the rounding of the transform.
        const glm::vec2 slack = (s.hi - s.lo) * 1e-4f + 1e-5f;
        s.lo -= slack;
        s.hi += slack;
        shapes.push_back(s);
    }
    if (shapes.empty()) {
        error = "no MeshRenderer to draw";
        return false;
    }
    const float extent = std::max(hi.x - lo.x, hi.y - lo.y);
    const float scale = static_cast<float>(SIZE - 2 * MARGIN) / extent; // pixels per unit
    // A long thin piece fitted by its length would be a sliver: its short side is stretched to
    // at least MIN_SHORT pixels, so a ladder still shows rungs and a lid shows its knob.
    const auto across = [&](float length) {
        return length * scale < MIN_SHORT ? MIN_SHORT / std::max(length, 1e-6f) : scale;
    };
    const float scaleX = across(hi.x - lo.x), scaleY = across(hi.y - lo.y);
    const glm::vec2 centre((lo.x + hi.x) / 2, (lo.y + hi.y) / 2);
    const int n = SIZE * SUPER;
    // Which shape each sample sees first along +z (-1: background).
    std::vector<int> seen(static_cast<size_t>(n * n), -1);
    std::vector<size_t> near;
    for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx) {
            const float x = centre.x + ((static_cast<float>(sx) + 0.5f) / SUPER - SIZE / 2.0f) / scaleX;
            const float y = centre.y + (SIZE / 2.0f - (static_cast<float>(sy) + 0.5f) / SUPER) / scaleY;
            // Only the shapes whose bounds hold the sample can be hit; the order stays the
            // shapes' own, so the first hit is the one a test of every shape finds.
            near.clear();
            for (size_t i = 0; i < shapes.size(); ++i)
                if (x >= shapes[i].lo.x && x <= shapes[i].hi.x && y >= shapes[i].lo.y && y <= shapes[i].hi.y)
                    near.push_back(i);
            for (int d = 0; d <= DEPTH_STEPS && !near.empty() && seen[At(sx, sy, n)] < 0; ++d) {
                const float z = lo.z + (hi.z - lo.z) * static_cast<float>(d) / DEPTH_STEPS;
                for (const size_t i : near) {
                    if (Inside(shapes[i], {x, y, z})) {
                        seen[At(sx, sy, n)] = static_cast<int>(i);
                        break;
                    }
                }
            }
        }
    Thicken(seen, n);
    auto at = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= n || y >= n) return -1;
        return seen[At(x, y, n)];
    };
    rgba.assign(static_cast<size_t>(SIZE * SIZE * 4), 255);
    const int edge = SUPER * 2; // outline width in samples (two pixels)
    for (int py = 0; py < SIZE; ++py)
        for (int px = 0; px < SIZE; ++px) {
            float rgb[3] = {0, 0, 0};
            for (int j = 0; j < SUPER; ++j)
                for (int i = 0; i < SUPER; ++i) {
                    const int sx = px * SUPER + i, sy = py * SUPER + j;
                    const int s = at(sx, sy);
                    float c[3] = {1, 1, 1};
                    if (s >= 0) {
                        const engine::Color& col = shapes[static_cast<size_t>(s)].renderer->color;
                        bool border = false;
                        for (int k = -edge; k <= edge && !border; k += edge)
                            for (int l = -edge; l <= edge && !border; l += edge)
                                if (at(sx + k, sy + l) != s) border = true;
                        const float f = border ? 0.55f : 1.0f;
                        c[0] = col.r * f;
                        c[1] = col.g * f;
                        c[2] = col.b * f;
                    }
                    for (int k = 0; k < 3; ++k) rgb[k] += c[k];
                }
            unsigned char* out = &rgba[At(px, py, SIZE) * 4];
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<unsigned char>(std::lround(255.0f * rgb[k] / (SUPER * SUPER)));
        }
    return true;
}

bool WriteCard(const std::string& templatePath, const std::string& outPath, std::string& error) {
    engine::LoadContext ctx;
    auto asset = engine::AssetStore::Get().Load(templatePath, ctx);
    const auto* root = dynamic_cast<engine::GameObject*>(engine::ResolveAssetRoot(asset));
    if (root == nullptr) {
        error = templatePath + ": " + (ctx.Failed() ? ctx.error : "not a template");
        return false;
    }
    std::vector<unsigned char> rgba;
    std::string why;
    if (!DrawCard(*root, rgba, why)) {
        error = templatePath + ": " + why;
        return false;
    }
    return WritePicture(outPath, SIZE, rgba, error);
}

bool WriteRounded(const std::string& outPath, int size, float radius, std::string& error) {
    std::vector<unsigned char> png(static_cast<size_t>(size * size * 4), 255);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Coverage of the pixel by the rounded square, from a 4 x 4 grid of samples.
            int in = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    const float sx = static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / 4;
                    const float sy = static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / 4;
                    const float cx = std::clamp(sx, radius, static_cast<float>(size) - radius);
                    const float cy = std::clamp(sy, radius, static_cast<float>(size) - radius);
                    if ((sx - cx) * (sx - cx) + (sy - cy) * (sy - cy) <= radius * radius) ++in;
                }
            png[At(x, y, size) * 4 + 3] = static_cast<unsigned char>(in * 255 / 16);
        }
    return WritePicture(outPath, size, png, error);
}

} // namespace snapfit::tools
