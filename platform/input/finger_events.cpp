/*
 * Passes the touch layer's finger notifications on to this component's own events, dropping those
 * that Accepts turns away. OnEnable adds its listeners with this component as their owner, and
 * OnDisable removes them by the same owner, so no lambda holding the pointer stays behind.
 */
#include "platform/input/finger_events.h"

#include "platform/input/touch.h"
#include "platform/object/reflect.h"

namespace engine {

void FingerEvents::OnEnable() {
    Touch& touch = Touch::Of(*GetGameObject()->GetWorld());
    touch.onFingerDown.AddListener(
        [this](const Finger& f) {
            if (Accepts(f)) onFingerDown.Invoke(f);
        },
        this);
    touch.onFingerUpdate.AddListener(
        [this](const Finger& f) {
            if (Accepts(f)) onFingerUpdate.Invoke(f);
        },
        this);
    touch.onFingerUp.AddListener(
        [this](const Finger& f) {
            if (Accepts(f)) onFingerUp.Invoke(f);
        },
        this);
}

void FingerEvents::OnDisable() {
    // Find rather than Of: a world with no touch layer has nothing to unsubscribe from, and Of
    // would make one.
    if (Touch* touch = Touch::Find(*GetGameObject()->GetWorld())) {
        touch->onFingerDown.RemoveListeners(this);
        touch->onFingerUpdate.RemoveListeners(this);
        touch->onFingerUp.RemoveListeners(this);
    }
}

bool FingerEvents::Accepts(const Finger& finger) const {
    if (ignoreStartedOverGui && finger.startedOverGui) return false;
    // Tested afresh at each notification, so a finger that goes down on open screen and lifts over
    // the UI sends its down but not its up.
    if (ignoreIsOverGui && Touch::Get().IsOverUi(finger.screenPosition)) return false;
    return true;
}

SNAPFIT_REGISTER(FingerEvents, void) {
    t.Field("onFingerDown", &FingerEvents::onFingerDown)
        .Field("onFingerUpdate", &FingerEvents::onFingerUpdate)
        .Field("onFingerUp", &FingerEvents::onFingerUp)
        .Field("ignoreStartedOverGui", &FingerEvents::ignoreStartedOverGui)
        .Field("ignoreIsOverGui", &FingerEvents::ignoreIsOverGui);
}

} // namespace engine
