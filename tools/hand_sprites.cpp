// snapfit_hands: draws the hand overlay's pictures as PNGs.
//
//   snapfit_hands OUT_DIR
//
// Writes, into OUT_DIR (the game's is assets/sprites/ui): hand<N>_up.png (the finger lifted)
// and hand<N>_down.png (pressing) for each hand look N, and dot.png, the soft round spot of
// the click effect. Each hand picture carries its hot spot, the tip of the pointing finger, as
// the PNG text entry "pivot" ("x y", pixels from the bottom-left corner), so the overlay puts
// that point on the touch.

#include "platform/assets/png_text.h"
#include "platform/assets/template.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <iostream>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

// The hand is laid out in a 192 x 256 design space and written at 5/8 of that: the overlay
// draws it at 192 x 256 UI units, and the page's download stays small.
constexpr int DESIGN_WIDTH = 192, DESIGN_HEIGHT = 256;
constexpr float SCALE = 0.625f;
constexpr int WIDTH = 120, HEIGHT = 160;
static_assert(WIDTH == static_cast<int>(DESIGN_WIDTH * SCALE) &&
              HEIGHT == static_cast<int>(DESIGN_HEIGHT * SCALE));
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
                    const glm::vec2 p =
                        glm::vec2(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / SUPER,
                                  static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / SUPER) /
                        SCALE;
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

/// The rows filtered for PNG: each row with `filter` (0 to 4), or, for -1, with the filter that
/// leaves the smallest sum of magnitudes in that row.
std::vector<unsigned char> Filtered(const std::vector<unsigned char>& rgba, int width, int height,
                                    int filter) {
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<unsigned char> out, candidate(row), best;
    for (int y = 0; y < height; ++y) {
        const unsigned char* line = rgba.data() + static_cast<size_t>(y) * row;
        const unsigned char* above = y > 0 ? line - row : nullptr;
        int bestFilter = 0;
        long bestCost = -1;
        for (int f = filter < 0 ? 0 : filter; f <= (filter < 0 ? 4 : filter); ++f) {
            long cost = 0;
            for (size_t i = 0; i < row; ++i) {
                const int a = i >= 4 ? line[i - 4] : 0, b = above ? above[i] : 0,
                          c = i >= 4 && above ? above[i - 4] : 0;
                int predictor = 0;
                if (f == 1) predictor = a;
                if (f == 2) predictor = b;
                if (f == 3) predictor = (a + b) / 2;
                if (f == 4) {
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                }
                candidate[i] = static_cast<unsigned char>(line[i] - predictor);
                cost += std::abs(static_cast<signed char>(candidate[i]));
            }
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                bestFilter = f;
                best = candidate;
            }
        }
        out.push_back(static_cast<unsigned char>(bestFilter));
        out.insert(out.end(), best.begin(), best.end());
    }
    return out;
}

/// Writes RGBA rows as a PNG with text entries, as small as zlib can make it: every way of
/// filtering the rows is deflated at zlib's best, with each of its strategies, and the smallest
/// kept. The pictures ship with the page, so every byte counts.
bool Write(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba,
           const engine::PngText& text) {
    std::vector<unsigned char> packed;
    for (int filter = -1; filter <= 4; ++filter) {
        const std::vector<unsigned char> rows = Filtered(rgba, width, height, filter);
        for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE}) {
            z_stream z{};
            if (deflateInit2(&z, 9, Z_DEFLATED, 15, 9, strategy) != Z_OK) continue;
            std::vector<unsigned char> out(deflateBound(&z, static_cast<uLong>(rows.size())));
            z.next_in = const_cast<Bytef*>(rows.data());
            z.avail_in = static_cast<uInt>(rows.size());
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
            out.resize(z.total_out);
            deflateEnd(&z);
            if (done && (packed.empty() || out.size() < packed.size())) packed = std::move(out);
        }
    }
    if (packed.empty()) {
        std::cerr << "snapfit_hands: cannot compress '" << path << "'\n";
        return false;
    }

    std::string out("\x89PNG\r\n\x1a\n", 8);
    const auto put32 = [](std::string& to, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) to.push_back(static_cast<char>((v >> shift) & 0xff));
    };
    const auto chunk = [&](const char* type, const std::string& body) {
        put32(out, static_cast<uint32_t>(body.size()));
        const std::string typed = type + body;
        out += typed;
        put32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                               static_cast<uInt>(typed.size()))));
    };
    std::string header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, adaptive filters, no interlace
    chunk("IHDR", header);
    for (const auto& [key, value] : text) chunk("tEXt", key + std::string(1, '\0') + value);
    chunk("IDAT", std::string(packed.begin(), packed.end()));
    chunk("IEND", "");
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    file.close();
    if (!file) {
        std::cerr << "snapfit_hands: cannot write '" << path << "'\n";
        return false;
    }
    return true;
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
            char pivot[32];
            std::snprintf(pivot, sizeof pivot, "%g %g", static_cast<double>(TIP.x * SCALE),
                          static_cast<double>((DESIGN_HEIGHT - TIP.y) * SCALE));
            const std::string name = "hand" + std::to_string(look) + (pose == 0 ? "_up" : "_down") + ".png";
            if (!Write((dir / name).string(), WIDTH, HEIGHT, Paint(shapes, l),
                       {{engine::Sprite::PIVOT_KEY, pivot}}))
                return 1;
        }
    }
    return Write((dir / "dot.png").string(), 16, 16, Dot(16), {}) ? 0 : 1;
}
