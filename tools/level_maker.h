#pragma once

// A new level from a template, written into an asset folder: what `snapfit_assets new-level`
// and the editor's creation menu make.

#include <string>
#include <vector>

namespace snapfit::tools {

struct NewLevelResult {
    bool ok = false;
    std::vector<std::string> written; ///< The files made, under the asset folder, in the order written.
    std::string gameData;             ///< The GameData file the level was added to.
    std::string error;                ///< Set when nothing was left written.
};

/// Writes a level named `name` (letters, digits, '_' and '-') into the asset folder
/// `assetsDir`: a model of simple shapes with four slots (each an ItemObjectInfo of type
/// Insert1 to Insert4 with a collider on the slot layer and a marker), its animated model
/// with an animator that plays on the win's trigger, four piece templates with their sensors,
/// their card pictures drawn from the pieces' shapes, an ObjectData and a LevelData:
///
///     templates/<name>/parts/{base,box,ball,drum,cone}.json   templates/<name>/model.json
///     templates/<name>/animated.json   templates/<name>/piece_{box,ball,drum,cone}.json
///     anim/<name>.json   sprites/<name>/{box,ball,drum,cone}.png
///     levels/<name>/objects.json   levels/<name>/level.json
///
/// and appends the level to data/GameData.json's `levelDatas` through the document writer
/// (nothing else of that file changes). The level is loaded with the game's checks before
/// GameData is touched. Refuses to write over anything; on any failure what it wrote is
/// removed again. Uses the process's asset store (pointed at the folder for the while, then
/// back and emptied), and a world must exist, as for any load.
[[nodiscard]] NewLevelResult NewLevel(const std::string& name, const std::string& assetsDir);

} // namespace snapfit::tools
