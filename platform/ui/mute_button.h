#pragma once

#include "platform/assets/template.h"
#include "platform/object/component.h"
#include "platform/object/ref.h"
#include "platform/ui/image.h"

namespace engine {

/// The speaker button: Toggle (bound to its click) mutes or unmutes the whole game for the
/// session, and the icon shows which, whoever changed it (the M key too).
class MuteButton final : public Component {
    SNAPFIT_OBJECT(MuteButton)
public:
    Ref<Image> icon;
    Ref<Sprite> soundOn;
    Ref<Sprite> soundOff;

    void Toggle();
    void Start() override;
    void LateUpdate() override;

private:
    void Show();
    int shown_ = -1; ///< The state the icon shows: 0 sound, 1 muted, -1 not yet drawn.
};

} // namespace engine
