#pragma once

#include "platform/object/data_asset.h"
#include "platform/object/game_object.h"
#include "platform/object/ref.h"

#include <vector>

/// The effect list asset; nothing in the game reads it.
class ObjectPooler final : public engine::DataAsset {
    SNAPFIT_OBJECT(ObjectPooler)
public:
    const std::vector<engine::Ref<engine::GameObject>>& GetEffectList() const { return EffectList; }

private:
    friend struct ObjectPoolerFields;
    std::vector<engine::Ref<engine::GameObject>> EffectList;
};
