#pragma once

// A PNG the program wrote (--screenshot, --movie), read whole for probing its pixels.

#include <stb_image.h>

#include <cstddef>
#include <memory>
#include <string>

namespace e2e {

struct Pixel {
    int r, g, b;
    int Sum() const { return r + g + b; }
};

struct Picture {
    struct Free {
        void operator()(unsigned char* p) const { stbi_image_free(p); }
    };
    std::unique_ptr<unsigned char, Free> pixels;
    int width = 0, height = 0;

    /// False if the file cannot be read as a picture.
    bool Load(const std::string& path) {
        int channels = 0;
        pixels.reset(stbi_load(path.c_str(), &width, &height, &channels, 4));
        return pixels != nullptr;
    }
    /// The RGBA bytes of pixel (x, y) from the top-left.
    const unsigned char* Bytes(int x, int y) const {
        return pixels.get() +
               (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    }
    Pixel At(int x, int y) const {
        const unsigned char* p = Bytes(x, y);
        return {p[0], p[1], p[2]};
    }
};

} // namespace e2e
