#pragma once

#include "game/data/object_data.h"
#include "platform/object/data_asset.h"
#include "platform/object/game_object.h"
#include "platform/object/ref.h"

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
