#include "tools/card_drawing.h"

#include "platform/assets/asset_store.h"
#include "platform/assets/template.h"
#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/png.h"
#include "platform/render/primitive_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <limits>

namespace snapfit::tools {
namespace {

/// The index of (x, y) in a row-major grid `width` wide, in size_t before it can overflow an int.
size_t At(int x, int y, int width) {
    return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

using engine::MeshRenderer;

constexpr int SIZE = CARD_SIZE;
constexpr int SUPER = 3; // samples per pixel along each axis
constexpr int MARGIN = 12;
constexpr int DEPTH_STEPS = 160;
/// How far the context's colours are taken towards white.
constexpr float CONTEXT_PALE = 0.72f;
/// The region of every sample of the context, for outlines.
constexpr int CONTEXT = -2;

struct Shape {
    const MeshRenderer* renderer;
    glm::mat4 toLocal; // from world space, which the picture sees along +z
    /// Drawn pale behind the subject: the rest of a model around the part a card shows.
    bool context = false;
    engine::MeshShape mesh;
    /// Where the shape can be across the view (world x and y): every shape lies in its unit
    /// box, so a sample outside these bounds cannot be inside it.
    glm::vec2 lo{0.0f}, hi{0.0f};
};

bool Inside(const Shape& s, glm::vec3 p) { return engine::PrimitiveContains(s.mesh, p / s.renderer->size); }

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

/// The shapes of the template at `path`, posed as the template places them in the world, or
/// none with the reason in `error`. With `part`, the shapes under the object of that name are
/// the subject and every other one is context.
std::vector<Shape> LoadShapes(const std::string& path, const std::string& part, std::string& error) {
    engine::LoadContext ctx;
    auto asset = engine::AssetStore::Get().Load(path, ctx);
    auto* root = engine::As<engine::GameObject>(engine::ResolveAssetRoot(asset));
    if (root == nullptr) {
        error = path + ": " + (ctx.Failed() ? ctx.error : "not a template");
        return {};
    }
    const engine::Transform* subject = nullptr;
    if (!part.empty()) {
        for (const engine::Transform* t : root->GetComponentsInChildren<engine::Transform>(true))
            if (t->GetGameObject()->GetName() == part) subject = t;
        if (subject == nullptr) {
            error = path + ": no object named \"" + part + "\"";
            return {};
        }
    }
    const auto under = [subject](const engine::Transform* t) {
        for (; t != nullptr; t = t->Parent())
            if (t == subject) return true;
        return false;
    };
    std::vector<Shape> shapes;
    bool any = false;
    for (const MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>(true)) {
        // A see-through shape (a slot marker, a glow) is no part of a card's picture.
        if (r->SeeThrough()) continue;
        const bool context = subject != nullptr && !under(r->GetTransform());
        Shape s{r, glm::inverse(r->GetTransform()->LocalToWorld()), context, engine::MeshShape::Of(*r)};
        s.lo = glm::vec2(std::numeric_limits<float>::max());
        s.hi = glm::vec2(-std::numeric_limits<float>::max());
        const glm::mat4 toWorld = r->GetTransform()->LocalToWorld();
        for (int c = 0; c < 8; ++c) {
            const glm::vec3 corner((c & 1 ? 0.5f : -0.5f) * r->size.x, (c & 2 ? 0.5f : -0.5f) * r->size.y,
                                   (c & 4 ? 0.5f : -0.5f) * r->size.z);
            const glm::vec2 p = glm::vec2(toWorld * glm::vec4(corner, 1));
            s.lo = glm::min(s.lo, p);
            s.hi = glm::max(s.hi, p);
        }
        // A hair wider than the corners, for the rounding of the transforms.
        const glm::vec2 slack = (s.hi - s.lo) * 1e-4f + 1e-5f;
        s.lo -= slack;
        s.hi += slack;
        shapes.push_back(s);
        any = any || !context;
    }
    if (!any) {
        error = path + ": no MeshRenderer to draw" + (part.empty() ? "" : " under \"" + part + "\"");
        return {};
    }
    return shapes;
}

/// Draws `shapes` seen along +z, flat in their colours with a darker outline, the subject
/// fitted into SIZE x SIZE on white and the context pale around and behind it.
void Draw(const std::vector<Shape>& shapes, const CardView& view, std::vector<unsigned char>& png) {
    // The subject's box and the depth every shape spans, in world space.
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    float zLo = lo.z, zHi = hi.z;
    std::vector<glm::vec3> corners;
    for (const Shape& shape : shapes) {
        const MeshRenderer& r = *shape.renderer;
        const glm::mat4 toRoot = glm::inverse(shape.toLocal);
        for (int c = 0; c < 8; ++c) {
            const glm::vec3 corner((c & 1 ? 0.5f : -0.5f) * r.size.x, (c & 2 ? 0.5f : -0.5f) * r.size.y,
                                   (c & 4 ? 0.5f : -0.5f) * r.size.z);
            const glm::vec3 p = glm::vec3(toRoot * glm::vec4(corner, 1));
            zLo = std::min(zLo, p.z);
            zHi = std::max(zHi, p.z);
            if (shape.context) continue;
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
            corners.push_back(p);
        }
    }
    // A long thin subject fitted by its length would be a sliver: its short side is stretched
    // to at least minShort pixels, so a ladder still shows rungs and a lid shows its knob.
    const float fitted = static_cast<float>(SIZE - 2 * MARGIN);
    const glm::vec2 extent(hi.x - lo.x, hi.y - lo.y);
    const float longest = std::max({extent.x, extent.y, 1e-6f}), shortest = view.minShort / fitted;
    const glm::vec2 stretch(
        extent.x < shortest * longest ? shortest * longest / std::max(extent.x, 1e-6f) : 1.0f,
        extent.y < shortest * longest ? shortest * longest / std::max(extent.y, 1e-6f) : 1.0f);
    const float turn = glm::radians(view.turn), cosT = std::cos(turn), sinT = std::sin(turn);
    const auto toPicture = [&](glm::vec2 p) {
        p *= stretch;
        return glm::vec2(cosT * p.x - sinT * p.y, sinT * p.x + cosT * p.y);
    };
    const auto fromPicture = [&](glm::vec2 q) {
        return glm::vec2(cosT * q.x + sinT * q.y, -sinT * q.x + cosT * q.y) / stretch;
    };
    glm::vec2 qLo(std::numeric_limits<float>::max()), qHi(-std::numeric_limits<float>::max());
    for (const glm::vec3& p : corners) {
        const glm::vec2 q = toPicture({p.x, p.y});
        qLo = glm::min(qLo, q);
        qHi = glm::max(qHi, q);
    }
    const float grow = view.band * std::max(qHi.x - qLo.x, qHi.y - qLo.y);
    qLo -= grow;
    qHi += grow;
    const float scale = fitted / std::max({qHi.x - qLo.x, qHi.y - qLo.y, 1e-6f}); // pixels per unit
    const glm::vec2 centre = (qLo + qHi) * 0.5f;
    const int n = SIZE * SUPER;
    // Which shape each sample sees (-1: background): the nearest of the subject's along +z, else
    // the nearest of the context's, so the subject is whole even where the model hides it.
    std::vector<int> seen(static_cast<size_t>(n * n), -1);
    std::vector<size_t> near;
    for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx) {
            const glm::vec2 q = centre + glm::vec2((static_cast<float>(sx) + 0.5f) / SUPER - SIZE / 2.0f,
                                                   SIZE / 2.0f - (static_cast<float>(sy) + 0.5f) / SUPER) /
                                             scale;
            const glm::vec2 p = fromPicture(q);
            int& hit = seen[At(sx, sy, n)];
            for (bool context : {false, true}) {
                // Only the shapes whose bounds hold the sample can be hit; they keep their
                // order, so the first hit is the one a test of every shape finds.
                near.clear();
                for (size_t i = 0; i < shapes.size(); ++i)
                    if (shapes[i].context == context && p.x >= shapes[i].lo.x && p.x <= shapes[i].hi.x &&
                        p.y >= shapes[i].lo.y && p.y <= shapes[i].hi.y)
                        near.push_back(i);
                for (int d = 0; d <= DEPTH_STEPS && hit < 0 && !near.empty(); ++d) {
                    const float z = zLo + (zHi - zLo) * static_cast<float>(d) / DEPTH_STEPS;
                    for (const size_t i : near) {
                        const glm::vec3 local = glm::vec3(shapes[i].toLocal * glm::vec4(p.x, p.y, z, 1));
                        if (Inside(shapes[i], local)) {
                            hit = static_cast<int>(i);
                            break;
                        }
                    }
                }
            }
        }
    Thicken(seen, n);
    auto at = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= n || y >= n) return -1;
        return seen[At(x, y, n)];
    };
    // The context's shapes run into each other with no outline: one pale ghost of the model.
    auto region = [&](int x, int y) {
        const int s = at(x, y);
        return s >= 0 && shapes[static_cast<size_t>(s)].context ? CONTEXT : s;
    };
    png.assign(static_cast<size_t>(SIZE) * SIZE * 4, 255);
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
                        const Shape& shape = shapes[static_cast<size_t>(s)];
                        const engine::Color& col = shape.renderer->color;
                        const int own = region(sx, sy);
                        bool border = false;
                        for (int k = -edge; k <= edge && !border; k += edge)
                            for (int l = -edge; l <= edge && !border; l += edge)
                                if (region(sx + k, sy + l) != own) border = true;
                        // The subject stands out of the pale model around it.
                        const float f = border ? (shape.context ? 0.85f : 0.55f) : 1.0f;
                        const float pale = shape.context ? CONTEXT_PALE : 0.0f;
                        c[0] = (col.r + (1 - col.r) * pale) * f;
                        c[1] = (col.g + (1 - col.g) * pale) * f;
                        c[2] = (col.b + (1 - col.b) * pale) * f;
                    }
                    for (int k = 0; k < 3; ++k) rgb[k] += c[k];
                }
            unsigned char* out = &png[At(px, py, SIZE) * 4];
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<unsigned char>(std::lround(255.0f * rgb[k] / (SUPER * SUPER)));
        }
}

bool WritePicture(const std::string& outPath, int size, const std::vector<unsigned char>& rgba,
                  std::string& error) {
    const std::string full = engine::AssetStore::Get().Root() + "/" + outPath;
    std::string why;
    if (engine::WritePng(full, size, size, rgba, why)) return true;
    error = why;
    return false;
}

} // namespace

bool DrawCard(const std::string& templatePath, const std::string& part, const CardView& view,
              std::vector<unsigned char>& rgba, std::string& error) {
    const std::vector<Shape> shapes = LoadShapes(templatePath, part, error);
    if (shapes.empty()) return false;
    Draw(shapes, view, rgba);
    return true;
}

bool WriteCard(const std::string& templatePath, const std::string& part, const CardView& view,
               const std::string& outPath, std::string& error) {
    std::vector<unsigned char> rgba;
    return DrawCard(templatePath, part, view, rgba, error) && WritePicture(outPath, CARD_SIZE, rgba, error);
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
