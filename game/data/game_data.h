#pragma once

#include "game/data/game_config.h"
#include "game/data/level_data.h"
#include "platform/object/data_asset.h"
#include "platform/object/ref.h"

#include <vector>

/// The root of the level data: the levels in play order.
class GameData final : public engine::DataAsset {
    SNAPFIT_OBJECT(GameData)
public:
    engine::Ref<GameConfig> gameConfig;
    std::vector<engine::Ref<LevelData>> levelDatas;
    /// The level the last GetCurrentLevelData returned; nothing reads it back.
    engine::Ref<LevelData> levelData;

    /// The index in levelDatas of the level to play: the saved level number modulo the count.
    int GetCurrentLevel() const;
    /// The level at GetCurrentLevel(); also recorded in levelData.
    LevelData* GetCurrentLevelData();
};
