#pragma once

#include "game/data/object_type.h"
#include "platform/assets/template.h"
#include "platform/object/data_asset.h"
#include "platform/object/ref.h"

#include <map>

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
