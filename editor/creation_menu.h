#pragma once

#include <functional>
#include <string>
#include <vector>

namespace editor {

/// What the "Game Data/" menu makes: filled in by the asset tools where the program links them
/// (tools/editor_menu.cpp), so the menu writes exactly what `snapfit_assets new` and
/// `new-level` write. Without them the menu says so and offers nothing.
struct CreationMenu {
    struct Entry {
        std::string menuPath;        ///< "Game Data/Level Data"
        std::string defaultFileName; ///< "LevelData"
    };
    /// What was written, or the one line why nothing was.
    struct Result {
        bool ok = false;
        std::vector<std::string> written; ///< Under the asset folder.
        std::string note;                 ///< Why the game will not load it yet, if so.
        std::string error;
        int levelIndex = -1; ///< A new level: its index among the game's levels.
    };

    /// The data asset types the menu offers, in menu order.
    std::function<std::vector<Entry>()> entries;
    /// A data asset of a menu path as `<folder>/<name>.json` under the asset folder `assets`.
    std::function<Result(const std::string& menuPath, const std::string& assets, const std::string& folder,
                         const std::string& name)>
        newAsset;
    /// A playable level of simple shapes named `name`, added to the game's levels.
    std::function<Result(const std::string& name, const std::string& assets)> newLevel;

    /// The process's menu.
    static CreationMenu& Get();
};

} // namespace editor
