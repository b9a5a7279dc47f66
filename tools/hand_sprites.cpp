// snapfit_hands: draws the hand overlay's pictures as PNGs.
//
//   snapfit_hands OUT_DIR
//
// Writes, into OUT_DIR (the game's is assets/sprites/ui): hand<N>_up.png (the finger lifted)
// and hand<N>_down.png (pressing) for each hand look N, and dot.png, the soft round spot of
// the click effect. Each hand picture carries its hot spot, the tip of the pointing finger, as
// the PNG text entry "pivot" ("x y", pixels from the bottom-left corner), so the overlay puts
// that point on the touch.

#include "platform/assets/template.h"
#include "platform/render/png.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 192, HEIGHT = 256;
constexpr int SUPER = 4; // samples per pixel along each axis
constexpr float OUTLINE = 5;

struct Rgb {
    float r, g, b;
};

struct Look {
    Rgb fill, outline, cuff;
};

// Painted in order: each shape covers what came before, with an outline of its own.
struct Shape {
    enum Kind { Capsule, Box } kind;
    glm::vec2 a, b; // capsule: the two ends; box: the corners
    float radius;   // capsule: its radius; box: its corners'
    bool cuff;
};

float Distance(const Shape& s, glm::vec2 p) {
    if (s.kind == Shape::Capsule) {
        const glm::vec2 ab = s.b - s.a;
        const float t = std::clamp(glm::dot(p - s.a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
        return glm::length(p - (s.a + ab * t)) - s.radius;
    }
    const glm::vec2 centre = (s.a + s.b) * 0.5f, half = (s.b - s.a) * 0.5f - glm::vec2(s.radius);
    const glm::vec2 q = glm::abs(p - centre) - half;
    return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - s.radius;
}

/// A pointing hand, y down; `reach` is how far the index finger stands out of the fist (the
/// pressing pose foreshortens it). The fingertip is at TIP whatever the reach: the overlay
/// takes one hot spot per look for both poses.
constexpr glm::vec2 TIP{78, 19};
std::vector<Shape> Hand(float reach) {
    const float fingerRadius = 17;
    const glm::vec2 knuckle{78, 128};
    const glm::vec2 fingerEnd{78, 128 - reach};
    std::vector<Shape> shapes = {
        {Shape::Capsule, {62, 178}, {34, 136}, 16, false},   // thumb
        {Shape::Box, {58, 108}, {164, 222}, 32, false},      // palm
        {Shape::Capsule, {104, 120}, {150, 120}, 15, false}, // curled fingers, top to bottom
        {Shape::Capsule, {104, 148}, {154, 148}, 15, false},
        {Shape::Capsule, {104, 176}, {150, 176}, 15, false},
        {Shape::Capsule, knuckle, fingerEnd, fingerRadius, false}, // the pointing finger
        {Shape::Box, {76, 214}, {152, 254}, 6, true},              // cuff
    };
    // The whole hand moves up or down so that the fingertip lands on TIP.
    const float shift = TIP.y - (fingerEnd.y - fingerRadius);
    for (Shape& shape : shapes) {
        shape.a.y += shift;
        shape.b.y += shift;
    }
    return shapes;
}

std::vector<unsigned char> Paint(const std::vector<Shape>& shapes, const Look& look) {
    std::vector<unsigned char> rgba(static_cast<size_t>(WIDTH) * HEIGHT * 4, 0);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < SUPER; ++sy)
                for (int sx = 0; sx < SUPER; ++sx) {
                    const glm::vec2 p{static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / SUPER,
                                      static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / SUPER};
                    const Rgb* colour = nullptr;
                    for (const Shape& s : shapes) {
                        const float d = Distance(s, p);
                        if (d >= 0) continue;
                        colour = d > -OUTLINE ? &look.outline : s.cuff ? &look.cuff : &look.fill;
                    }
                    if (colour == nullptr) continue;
                    r += colour->r;
                    g += colour->g;
                    b += colour->b;
                    a += 1;
                }
            unsigned char* out = rgba.data() + (static_cast<size_t>(y) * WIDTH + static_cast<size_t>(x)) * 4;
            if (a == 0) continue;
            // Colour averaged over the covered samples, so the edge fades in alpha alone.
            out[0] = static_cast<unsigned char>(std::lround(r / a * 255));
            out[1] = static_cast<unsigned char>(std::lround(g / a * 255));
            out[2] = static_cast<unsigned char>(std::lround(b / a * 255));
            out[3] = static_cast<unsigned char>(std::lround(a / (SUPER * SUPER) * 255));
        }
    return rgba;
}

std::vector<unsigned char> Dot(int size) {
    std::vector<unsigned char> rgba(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 255);
    const float c = static_cast<float>(size) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d =
                glm::length(glm::vec2(static_cast<float>(x) + 0.5f - c, static_cast<float>(y) + 0.5f - c)) /
                c;
            const float alpha = std::clamp(1 - (d - 0.55f) / 0.45f, 0.0f, 1.0f);
            rgba[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4 + 3] =
                static_cast<unsigned char>(std::lround(alpha * alpha * 255));
        }
    return rgba;
}

bool Write(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba,
           const engine::PngText& text) {
    std::string error;
    if (engine::WritePng(path, width, height, rgba, error, text)) return true;
    std::cerr << "snapfit_hands: " << error << "\n";
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::cerr << "usage: snapfit_hands OUT_DIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    if (!std::filesystem::is_directory(dir)) {
        std::cerr << "snapfit_hands: no folder '" << dir.string() << "'\n";
        return 1;
    }
    const Look looks[] = {
        {{0.97f, 0.82f, 0.69f}, {0.36f, 0.22f, 0.16f}, {0.95f, 0.95f, 0.97f}}, // skin, white cuff
        {{1.0f, 1.0f, 1.0f}, {0.1f, 0.1f, 0.12f}, {0.23f, 0.48f, 0.84f}},      // cartoon glove, blue cuff
    };
    // Lifted: the finger stands out of the fist; pressing: pushed into the screen, shorter.
    const float reaches[] = {92, 62};
    int look = 0;
    for (const Look& l : looks) {
        ++look;
        for (int pose = 0; pose < 2; ++pose) {
            const auto shapes = Hand(reaches[pose]);
            const std::string pivot = std::to_string(static_cast<int>(TIP.x)) + " " +
                                      std::to_string(HEIGHT - static_cast<int>(TIP.y));
            const std::string name = "hand" + std::to_string(look) + (pose == 0 ? "_up" : "_down") + ".png";
            if (!Write((dir / name).string(), WIDTH, HEIGHT, Paint(shapes, l),
                       {{engine::Sprite::PIVOT_KEY, pivot}}))
                return 1;
        }
    }
    return Write((dir / "dot.png").string(), 64, 64, Dot(64), {}) ? 0 : 1;
}
