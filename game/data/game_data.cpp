#include "game/data/game_data.h"

#include "game/flow/game_manager.h"
#include "platform/object/reflect.h"

float LevelData::GetZ() const {
    const engine::GameObject* root = item.Get();
    return root ? root->GetTransform()->Position().z : 0.0f;
}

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

struct ObjectPoolerFields {
    static auto Member() { return &ObjectPooler::EffectList; }
};

namespace {

bool CheckPieceKeys(const ObjectData& d, engine::LoadContext& ctx) {
    if (d.spriteDict.empty()) return ctx.Fail("spriteDict needs at least one piece type");
    // Keys run Insert1 up to InsertN for N cards, the same in both dictionaries.
    int expected = 1;
    for (auto& [type, sprite] : d.spriteDict) {
        if (static_cast<int>(type) != expected++)
            return ctx.Fail("spriteDict keys must run Insert1 up to Insert" +
                            std::to_string(d.spriteDict.size()));
        if (!sprite) return ctx.Fail("spriteDict has no picture for a piece type");
        auto node = d.sceneNodeDict.find(type);
        if (node == d.sceneNodeDict.end() || !node->second)
            return ctx.Fail("sceneNodeDict has no piece template for a type of spriteDict");
    }
    if (d.sceneNodeDict.size() != d.spriteDict.size())
        return ctx.Fail("sceneNodeDict and spriteDict must have the same keys");
    return true;
}

} // namespace

SNAPFIT_REGISTER(GameConfig, void) {
    t.Menu("Game Data/GameConfig", "GameConfig", 0).Field("goldBonus", &GameConfig::goldBonus);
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

SNAPFIT_REGISTER(LevelData, void) {
    t.Menu("Game Data/Level Data", "LevelData", 0)
        .Field("item", &LevelData::item)
        .Field("itemAnimtion", &LevelData::itemAnimtion)
        .Field("objectData", &LevelData::objectData)
        .Check([](const LevelData& d, engine::LoadContext& ctx) {
            if (!d.item || !d.itemAnimtion || !d.objectData)
                return ctx.Fail("a level needs item, itemAnimtion and objectData");
            return true;
        });
}

SNAPFIT_REGISTER(ObjectData, void) {
    t.Menu("Game Data/ObjectData", "ObjectData", 0)
        .Field("typeItem", &ObjectData::typeItem)
        .Field("spriteDict", &ObjectData::spriteDict)
        .Field("sceneNodeDict", &ObjectData::sceneNodeDict)
        .Check(CheckPieceKeys);
}

SNAPFIT_REGISTER(ObjectPooler, void) {
    t.Menu("Game Data/Object Pooler", "Object Pooler", 1).Field("EffectList", ObjectPoolerFields::Member());
}
