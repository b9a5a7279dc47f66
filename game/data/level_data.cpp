#include "game/data/level_data.h"

#include "platform/object/reflect.h"

float LevelData::GetZ() const {
    const engine::GameObject* root = item.Get();
    return root ? root->GetTransform()->Position().z : 0.0f;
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
