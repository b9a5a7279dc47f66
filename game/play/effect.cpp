/*
 * Hands the object's timed removal to the engine at Start, so no Update counts down.
 */
#include "game/play/effect.h"

#include "platform/object/reflect.h"
#include "platform/world/world.h"

void Effect::Start() { engine::Destroy(GetGameObject(), lifetime); }

SNAPFIT_REGISTER(Effect, void) { t.Field("lifetime", &Effect::lifetime, engine::FieldRange::Between(0, 60)); }
