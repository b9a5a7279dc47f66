#include "platform/assets/template.h"

#include <algorithm>
#include <cstdint>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace engine {

GameObject* Template::NewObject(std::string name) {
    auto go = std::make_shared<GameObject>();
    go->SetName(std::move(name));
    GameObject* raw = go.get();
    objects.push_back(std::move(go));
    return raw;
}

bool Sprite::Decode(const std::string& bytes, std::string& error) {
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX));
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(data, size, &w, &h, &comp)) {
        error = "cannot be read as a PNG picture";
        return false;
    }
    if (w <= 0 || h <= 0 || w > MAX_SIDE || h > MAX_SIDE) {
        error = "expected a picture of at most " + std::to_string(MAX_SIDE) + " x " +
                std::to_string(MAX_SIDE) + " pixels, got " + std::to_string(w) + " x " + std::to_string(h);
        return false;
    }
    // The header alone says little: a file cut short after it decodes to nothing.
    stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &comp, 4);
    if (pixels == nullptr) {
        // stb's own reasons are terse codes; what matters is that the pixels are not all there.
        error = "cannot be decoded as a PNG picture (cut short or corrupt)";
        return false;
    }
    width = w;
    height = h;
    pixels_.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    return true;
}

} // namespace engine
