/*
 * Puts the device's vibration behind the component's enabled state and checks its length on load;
 * OnEnable goes through Play, so both meet the same condition.
 */
#include "platform/audio/vibration.h"

#include "platform/object/reflect.h"

namespace engine {

SNAPFIT_REGISTER(Vibration, void) {
    t.Field("milliseconds", &Vibration::milliseconds)
        .Field("playOnAwake", &Vibration::playOnAwake)
        .Method("Play", &Vibration::Play)
        .Check([](const Vibration& v, LoadContext& ctx) {
            if (v.milliseconds >= 1 && v.milliseconds <= 1000) return true;
            LoadContext::Scope scope(ctx, "milliseconds");
            return ctx.Fail("a vibration lasts 1 to 1000 milliseconds");
        });
}

void Vibration::Play() {
    // The length goes through as it stands: the 1 to 1000 range is checked on load.
    if (IsActiveAndEnabled()) Vibrate(milliseconds);
}

void Vibration::OnEnable() {
    if (playOnAwake) Play();
}

} // namespace engine
