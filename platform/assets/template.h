#pragma once

#include "platform/base/rect.h"
#include "platform/object/data_asset.h"
#include "platform/object/game_object.h"

#include <glm/vec2.hpp>

#include <memory>
#include <string>
#include <vector>

namespace engine {

/// A tree (or, for a scene, a set of trees) of inert game objects read from a file: cloned
/// into the world, never run itself. Its objects have no world and get no hooks.
class Template final : public Object {
    SNAPFIT_OBJECT(Template)
public:
    /// The most objects one file may hold once the templates it names are expanded: far past
    /// any level (the main scene and the largest model hold 46 each), and few enough that a
    /// file naming templates that name templates cannot multiply into millions.
    static constexpr size_t MAX_OBJECTS = 100000;

    GameObject* NewObject(std::string name);
    GameObject* Root() const { return roots.empty() ? nullptr : roots.front(); }
    Object* AssetRoot() override { return Root(); }

    std::string assetPath;
    std::vector<std::shared_ptr<GameObject>> objects;
    std::vector<GameObject*> roots;
    /// The index in the file's "objects" of each root, for errors.
    std::vector<size_t> rootEntries;
};

/// A picture: a PNG under the asset folder, decoded whole when it is loaded, so a broken
/// file is a load error rather than a plain quad at play.
class Sprite final : public Object {
    SNAPFIT_OBJECT(Sprite)
public:
    /// The PNG text entry that authors the pivot: "x y" in pixels from the bottom-left corner.
    static constexpr const char* PIVOT_KEY = "pivot";

    std::string assetPath;
    std::string AssetPath() const override { return assetPath; }
    int width = 0;
    int height = 0;
    /// The sprite's area of its picture, in pixels: (0, 0, width, height).
    Rect rect{};
    /// Its hot spot, in pixels from the rectangle's bottom-left corner: the file's "pivot"
    /// entry, else the centre.
    glm::vec2 pivot{0.0f};
    /// RGBA8 rows, top row first: width * height * 4 bytes.
    const std::vector<unsigned char>& Pixels() const { return pixels_; }
    /// Decodes PNG bytes; false with the reason in error (nothing is kept then).
    bool Decode(const std::string& bytes, std::string& error);

    /// Larger pictures are refused: no sprite of the game comes near it.
    static constexpr int MAX_SIDE = 4096;

private:
    std::vector<unsigned char> pixels_;
};

} // namespace engine
