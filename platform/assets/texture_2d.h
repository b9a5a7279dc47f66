#pragma once

#include "platform/base/color.h"
#include "platform/base/object.h"
#include "platform/object/type_of.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

/// A picture made by code (not loaded from a file): RGBA8 pixels, top row first. A new one is
/// opaque white, so drawing it shows the tint it is drawn with.
class Texture2D final : public Object {
    SNAPFIT_OBJECT(Texture2D)
public:
    /// Sizes below 1 are taken as 1.
    static std::shared_ptr<Texture2D> Create(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<unsigned char>& Pixels() const { return pixels_; }
    /// (0, 0) is the top-left pixel; a point outside is ignored.
    void SetPixel(int x, int y, const Color& color);
    /// Destroys it: references to it read as nothing from now on.
    void Destroy() { MarkDestroyed(); }
    /// Counts changes, so whoever uploads the pixels knows when to again.
    uint64_t Version() const { return version_; }

private:
    int width_ = 1, height_ = 1;
    std::vector<unsigned char> pixels_;
    uint64_t version_ = 0;
};

} // namespace engine
