/*
 * Registers the effect list asset, whose list is private.
 */
#include "game/data/object_pooler.h"

#include "platform/object/reflect.h"

// A friend of ObjectPooler, so it can hand out the private member's pointer.
struct ObjectPoolerFields {
    static auto Member() { return &ObjectPooler::EffectList; }
};

SNAPFIT_REGISTER(ObjectPooler, void) {
    t.Menu("Game Data/Object Pooler", "Object Pooler", 1).Field("EffectList", ObjectPoolerFields::Member());
}
