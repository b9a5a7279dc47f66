#pragma once

#include "platform/object/component.h"

namespace engine {

/// A short vibration of the phone, where the browser offers one (`navigator.vibrate`);
/// nothing natively. Play is named in data beside a sound's, on the same events.
class Vibration final : public Component {
    SNAPFIT_OBJECT(Vibration)
public:
    int milliseconds = 30; ///< 1 to 1000.
    bool playOnAwake = false;

    void Play();
    void OnEnable() override;

    /// Asks the device to vibrate for this long.
    static void Vibrate(int milliseconds);
};

} // namespace engine
