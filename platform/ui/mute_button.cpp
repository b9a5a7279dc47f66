/*
 * Keeps a speaker icon in step with the audio mute state by polling it in LateUpdate, so changes
 * made elsewhere show too.
 */
#include "platform/ui/mute_button.h"

#include "platform/audio/audio.h"
#include "platform/object/reflect.h"

namespace engine {

SNAPFIT_REGISTER(MuteButton, void) {
    t.Field("icon", &MuteButton::icon)
        .Field("soundOn", &MuteButton::soundOn)
        .Field("soundOff", &MuteButton::soundOff)
        .Method("Toggle", &MuteButton::Toggle);
}

void MuteButton::Toggle() {
    Audio::Get().ToggleMute();
    Show();
}

void MuteButton::Start() { Show(); }

void MuteButton::LateUpdate() { Show(); }

void MuteButton::Show() {
    const int muted = Audio::Get().Muted() ? 1 : 0;
    // Without an icon shown_ stays as it was, so an icon assigned later still gets its sprite.
    if (muted == shown_ || !icon) return;
    shown_ = muted;
    icon->SetSprite(muted ? soundOff.Get() : soundOn.Get());
}

} // namespace engine
