#include "game/play/horn.h"

#include "platform/object/game_object.h"
#include "platform/object/reflect.h"

void Horn::Start() { fxLight->SetActive(false); }

void Horn::SetActiveLight() { fxLight->SetActive(true); }

SNAPFIT_REGISTER(Horn, void) {
    t.Field("fxLight", &Horn::fxLight).Method("SetActiveLight", &Horn::SetActiveLight);
}
