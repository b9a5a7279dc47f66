#include "game/play/effect.h"

#include "platform/object/reflect.h"
#include "platform/world/world.h"

void Effect::Start() { engine::Destroy(GetGameObject(), LIFETIME); }

SNAPFIT_REGISTER(Effect, void) {}
