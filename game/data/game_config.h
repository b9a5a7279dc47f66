#pragma once

#include "platform/object/data_asset.h"
#include "platform/object/type_info.h"

/// Gold bonus setting; nothing in the game reads it.
class GameConfig final : public engine::DataAsset {
    SNAPFIT_OBJECT(GameConfig)
public:
    int goldBonus = 1;
};
