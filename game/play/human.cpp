#include "game/play/human.h"

#include "platform/object/reflect.h"

void Human::SetAnim() { animator->SetTrigger("Run"); }

SNAPFIT_REGISTER(Human, void) { t.Field("animator", &Human::animator).Method("SetAnim", &Human::SetAnim); }
