/*
 * Picks the level to play by wrapping the profile's level number into the list of levels, and
 * registers the asset with a check on that list. The lookup needs GameManager's instance and its
 * profile, so it works only after GameManager::Init.
 */
#include "game/data/game_data.h"

#include "game/flow/game_manager.h"
#include "platform/object/reflect.h"

// With 4 levels, number 5 gives 1, while -1 gives -1, then 3 after adding the count, and stays 3.
// An empty list would divide by zero, which is why the check below refuses one.
int GameData::GetCurrentLevel() const {
    const int count = static_cast<int>(levelDatas.size());
    const int level = GameManager::Instance()->PlayerProfile->GameLevel;
    // Euclidean remainder: a negative number (from a hand-edited save) still names a level.
    return ((level % count) + count) % count;
}

LevelData* GameData::GetCurrentLevelData() {
    levelData = levelDatas[static_cast<size_t>(GetCurrentLevel())];
    return levelData.Get();
}

SNAPFIT_REGISTER(GameData, void) {
    t.Menu("Game Data/GameData", "GameData", 0)
        .Field("gameConfig", &GameData::gameConfig)
        .Field("levelDatas", &GameData::levelDatas)
        .Field("levelData", &GameData::levelData)
        .Check([](const GameData& d, engine::LoadContext& ctx) {
            if (d.levelDatas.empty()) return ctx.Fail("levelDatas needs at least one level");
            for (auto& l : d.levelDatas)
                if (!l) return ctx.Fail("levelDatas holds an empty entry");
            return true;
        });
}
