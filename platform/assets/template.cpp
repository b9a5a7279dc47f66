#include "platform/assets/template.h"

#include "platform/assets/asset_store.h"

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

const std::vector<unsigned char>& Sprite::Pixels() const {
    if (!loaded_) {
        loaded_ = true;
        int w = 0, h = 0, comp = 0;
        const std::string full = AssetStore::Get().Root() + "/" + assetPath;
        if (unsigned char* data = stbi_load(full.c_str(), &w, &h, &comp, 4)) {
            pixels_.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
            stbi_image_free(data);
        }
    }
    return pixels_;
}

} // namespace engine
