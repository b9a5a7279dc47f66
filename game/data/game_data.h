#pragma once

#include "game/data/object_type.h"
#include "platform/assets/template.h"
#include "platform/object/data_asset.h"
#include "platform/object/ref.h"

#include <map>
#include <vector>

/// Gold bonus setting; nothing in the game reads it.
class GameConfig final : public engine::DataAsset {
    SNAPFIT_OBJECT(GameConfig)
public:
    int goldBonus = 1;
};

/// Pictures and piece templates of one level, by piece type.
class ObjectData final : public engine::SerializedDataAsset {
    SNAPFIT_OBJECT(ObjectData)
public:
    TypeItem typeItem = TypeItem::None;
    /// The card picture of each piece type; its entry count is the level's card count.
    std::map<ObjectType, engine::Ref<engine::Sprite>> spriteDict;
    /// The piece template of each piece type, with the same keys as spriteDict.
    std::map<ObjectType, engine::Ref<engine::GameObject>> sceneNodeDict;
};

/// One level: its two model templates and its pieces.
class LevelData final : public engine::DataAsset {
    SNAPFIT_OBJECT(LevelData)
public:
    /// The model as the player fills it, with the slots.
    engine::Ref<engine::GameObject> item;
    /// The animated model shown by the win sequence; its root carries an ItemController.
    engine::Ref<engine::GameObject> itemAnimtion;
    engine::Ref<ObjectData> objectData;

    /// The depth of the item template's root position.
    float GetZ() const;
};

/// The effect list asset; nothing in the game reads it.
class ObjectPooler final : public engine::DataAsset {
    SNAPFIT_OBJECT(ObjectPooler)
public:
    const std::vector<engine::Ref<engine::GameObject>>& GetEffectList() const { return EffectList; }

private:
    friend struct ObjectPoolerFields;
    std::vector<engine::Ref<engine::GameObject>> EffectList;
};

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
