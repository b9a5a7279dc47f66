/*
 * Keeps a picture made by code as one packed RGBA8 buffer of fixed size, where each write inside
 * the bounds also advances the version.
 */
#include "platform/assets/texture_2d.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::shared_ptr<Texture2D> Texture2D::Create(int width, int height) {
    auto t = std::make_shared<Texture2D>();
    t->width_ = std::max(width, 1);
    t->height_ = std::max(height, 1);
    t->pixels_.assign(static_cast<size_t>(t->width_) * static_cast<size_t>(t->height_) * 4, 255);
    t->SetName("Texture2D");
    return t;
}

void Texture2D::SetPixel(int x, int y, const Color& color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Clamping comes before scaling, so 1.5 stores 255 rather than wrapping; 0.5 gives 127.5,
    // which rounds to 128.
    const auto byte = [](float v) {
        return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    unsigned char* p =
        pixels_.data() + (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    p[0] = byte(color.r);
    p[1] = byte(color.g);
    p[2] = byte(color.b);
    p[3] = byte(color.a);
    ++version_;
}

} // namespace engine
