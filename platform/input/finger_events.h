#pragma once

#include "platform/input/finger.h"
#include "platform/object/component.h"
#include "platform/object/method_binding.h"

namespace engine {

/// Scene data's hook into the touch layer: while enabled (on an active object) it forwards the
/// touch layer's finger notifications to the methods bound in its three events. A bound method
/// takes the Finger (`void OnFingerUp(const engine::Finger&)`, registered with Method) or
/// nothing. In a file:
///   { "type": "FingerEvents",
///     "onFingerUp": [ { "target": {"ref": "input"}, "method": "OnFingerUp" } ] }
class FingerEvents final : public Component {
    SNAPFIT_OBJECT(FingerEvents)
public:
    BoundEvent<Finger> onFingerDown;
    BoundEvent<Finger> onFingerUpdate;
    BoundEvent<Finger> onFingerUp;
    /// Skips fingers that went down over a UI graphic that receives presses.
    bool ignoreStartedOverGui = false;
    /// Skips fingers while they are over such a graphic.
    bool ignoreIsOverGui = false;

    void OnEnable() override;
    void OnDisable() override;

private:
    bool Accepts(const Finger& finger) const;
};

} // namespace engine
