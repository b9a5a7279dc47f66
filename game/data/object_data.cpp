/*
 * Registers the piece data of a level and checks that its two dictionaries describe the same
 * unbroken run of piece types.
 */
#include "game/data/object_data.h"

#include "platform/object/reflect.h"

#include <string>

namespace {

bool CheckPieceKeys(const ObjectData& d, engine::LoadContext& ctx) {
    if (d.spriteDict.empty()) return ctx.Fail("spriteDict needs at least one piece type");
    // Keys run Insert1 up to InsertN for N cards, the same in both dictionaries.
    int expected = 1;
    // The map walks its keys in ascending order, so counting along finds any gap: keys Insert1 and
    // Insert3 fail at the second entry, where 2 is expected. A None key fails at once, as 0 is not
    // 1.
    for (auto& [type, sprite] : d.spriteDict) {
        if (static_cast<int>(type) != expected++)
            return ctx.Fail("spriteDict keys must run Insert1 up to Insert" +
                            std::to_string(d.spriteDict.size()));
        if (!sprite) return ctx.Fail("spriteDict has no picture for a piece type");
        auto node = d.sceneNodeDict.find(type);
        if (node == d.sceneNodeDict.end() || !node->second)
            return ctx.Fail("sceneNodeDict has no piece template for a type of spriteDict");
    }
    // The loop has found every picture's key among the templates, so equal sizes now prove equal
    // keys; 3 pictures with 4 templates means one template is extra.
    if (d.sceneNodeDict.size() != d.spriteDict.size())
        return ctx.Fail("sceneNodeDict and spriteDict must have the same keys");
    return true;
}

} // namespace

SNAPFIT_REGISTER(ObjectData, void) {
    t.Menu("Game Data/ObjectData", "ObjectData", 0)
        .Field("typeItem", &ObjectData::typeItem)
        .Field("spriteDict", &ObjectData::spriteDict)
        .Field("sceneNodeDict", &ObjectData::sceneNodeDict)
        .Check(CheckPieceKeys);
}
