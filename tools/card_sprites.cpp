// snapfit_cards: draws the card pictures of the pieces and the UI's rounded sprites as PNGs.
//
//   snapfit_cards ASSETS_DIR piece TEMPLATE OUT.png [piece TEMPLATE OUT.png ...]
//   snapfit_cards ASSETS_DIR rounded OUT.png SIZE RADIUS
//
// A piece picture is the piece template's MeshRenderers seen the way the game's camera sees
// them (orthographic, along +z), each shape flat in its own colour with a darker outline, fitted
// into 128 x 128 on white. Paths are under ASSETS_DIR. A rounded sprite is a white square with
// rounded corners on transparency, for images tinted by their colour.

#include "platform/assets/asset_store.h"
#include "platform/assets/template.h"
#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/primitive_mesh.h"
#include "platform/world/world.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

namespace {

/// The index of (x, y) in a row-major grid `width` wide, in size_t before it can overflow an int.
size_t At(int x, int y, int width) {
    return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

using engine::MeshRenderer;

constexpr int SIZE = 128;
constexpr int SUPER = 3; // samples per pixel along each axis
constexpr int MARGIN = 12;
constexpr int DEPTH_STEPS = 160;
constexpr float MIN_SHORT = 40;

struct Shape {
    const MeshRenderer* renderer;
    glm::mat4 toLocal; // from the piece root's space
    glm::mat4 toRoot;
};

bool Inside(const MeshRenderer& r, glm::vec3 p) {
    return engine::PrimitiveContains(engine::MeshShape::Of(r), p / r.size);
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

int Piece(const std::string& templatePath, const std::string& outPath) {
    engine::LoadContext ctx;
    auto asset = engine::AssetStore::Get().Load(templatePath, ctx);
    auto* root = engine::As<engine::GameObject>(engine::ResolveAssetRoot(asset));
    if (root == nullptr) {
        std::cerr << templatePath << ": " << (ctx.Failed() ? ctx.error : "not a template") << "\n";
        return 1;
    }
    const glm::mat4 rootToWorld = root->GetTransform()->LocalToWorld();
    const glm::mat4 worldToRoot = glm::inverse(rootToWorld);
    std::vector<Shape> shapes;
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>(true)) {
        const glm::mat4 toRoot = worldToRoot * r->GetTransform()->LocalToWorld();
        shapes.push_back({r, glm::inverse(toRoot), toRoot});
        for (int c = 0; c < 8; ++c) {
            const glm::vec3 corner((c & 1 ? 0.5f : -0.5f) * r->size.x, (c & 2 ? 0.5f : -0.5f) * r->size.y,
                                   (c & 4 ? 0.5f : -0.5f) * r->size.z);
            const glm::vec3 p = glm::vec3(toRoot * glm::vec4(corner, 1));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    if (shapes.empty()) {
        std::cerr << templatePath << ": no MeshRenderer to draw\n";
        return 1;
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
    for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx) {
            const float x = centre.x + ((static_cast<float>(sx) + 0.5f) / SUPER - SIZE / 2.0f) / scaleX;
            const float y = centre.y + (SIZE / 2.0f - (static_cast<float>(sy) + 0.5f) / SUPER) / scaleY;
            for (int d = 0; d <= DEPTH_STEPS && seen[At(sx, sy, n)] < 0; ++d) {
                const float z = lo.z + (hi.z - lo.z) * static_cast<float>(d) / DEPTH_STEPS;
                for (size_t i = 0; i < shapes.size(); ++i) {
                    const glm::vec3 local = glm::vec3(shapes[i].toLocal * glm::vec4(x, y, z, 1));
                    if (Inside(*shapes[i].renderer, local)) {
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
    std::vector<unsigned char> png(static_cast<size_t>(SIZE * SIZE * 4), 255);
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
            unsigned char* out = &png[At(px, py, SIZE) * 4];
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<unsigned char>(std::lround(255.0f * rgb[k] / (SUPER * SUPER)));
        }
    const std::string full = engine::AssetStore::Get().Root() + "/" + outPath;
    if (!stbi_write_png(full.c_str(), SIZE, SIZE, 4, png.data(), SIZE * 4)) {
        std::cerr << full << ": cannot write\n";
        return 1;
    }
    return 0;
}

int Rounded(const std::string& outPath, int size, float radius) {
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
    const std::string full = engine::AssetStore::Get().Root() + "/" + outPath;
    if (!stbi_write_png(full.c_str(), size, size, 4, png.data(), size * 4)) {
        std::cerr << full << ": cannot write\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2) {
        std::cerr
            << "usage: snapfit_cards ASSETS_DIR (piece TEMPLATE OUT.png | rounded OUT.png SIZE RADIUS)...\n";
        return 2;
    }
    engine::World world; // templates load the way the game loads them
    engine::AssetStore::Get().SetRoot(args[0]);
    int status = 0;
    for (size_t i = 1; i < args.size();) {
        if (args[i] == "piece" && i + 2 < args.size()) {
            status |= Piece(args[i + 1], args[i + 2]);
            i += 3;
        } else if (args[i] == "rounded" && i + 3 < args.size()) {
            status |= Rounded(args[i + 1], std::stoi(args[i + 2]), std::stof(args[i + 3]));
            i += 4;
        } else {
            std::cerr << "snapfit_cards: unexpected \"" << args[i] << "\"\n";
            return 2;
        }
    }
    return status;
}
