// The editor's "Game Data/" menu, filled with the asset tools' own functions wherever they are
// linked with the editor, so a file made from the menu is the one the command line makes.
#include "editor/creation_menu.h"
#include "platform/assets/json_document.h"
#include "tools/asset_tools.h"
#include "tools/level_maker.h"

#include <filesystem>
#include <nlohmann/json.hpp>

namespace snapfit::tools {
namespace {

bool FillEditorMenu() {
    editor::CreationMenu& menu = editor::CreationMenu::Get();
    // Listed when the menu opens: the types register themselves as the program starts.
    menu.entries = [] {
        std::vector<editor::CreationMenu::Entry> entries;
        for (const engine::TypeInfo* t : MenuEntries()) entries.push_back({t->menuPath, t->defaultFileName});
        return entries;
    };
    menu.newAsset = [](const std::string& menuPath, const std::string& assets, const std::string& folder,
                       const std::string& name) {
        const std::filesystem::path dir = std::filesystem::path(assets) / folder;
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        const NewAssetResult made = NewAsset(menuPath, dir.string(), name);
        editor::CreationMenu::Result r;
        r.ok = made.ok;
        r.note = made.note;
        r.error = made.error;
        if (made.ok) r.written.push_back(std::filesystem::relative(made.path, assets, ec).generic_string());
        return r;
    };
    menu.newLevel = [](const std::string& name, const std::string& assets) {
        const NewLevelResult made = NewLevel(name, assets);
        editor::CreationMenu::Result r;
        r.ok = made.ok;
        r.written = made.written;
        r.error = made.error;
        // It was added last to the game's levels.
        engine::JsonDocument gameData;
        engine::Json levels;
        std::string why;
        if (made.ok && gameData.ReadFile((std::filesystem::path(assets) / made.gameData).string(), why) &&
            gameData.Get("/levelDatas", levels, why) && levels.is_array())
            r.levelIndex = static_cast<int>(levels.size()) - 1;
        return r;
    };
    return true;
}

[[maybe_unused]] const bool editorMenuFilled = FillEditorMenu();

} // namespace
} // namespace snapfit::tools
