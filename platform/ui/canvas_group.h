#pragma once

#include "platform/object/component.h"

namespace engine {

/// Settings shared by every graphic below an object: an alpha that multiplies theirs, whether
/// presses may land on them, whether their controls react. Groups nest: alphas multiply, and
/// any group that blocks or disables wins.
class CanvasGroup final : public Component {
    SNAPFIT_OBJECT(CanvasGroup)
public:
    float alpha = 1;
    bool blocksRaycasts = true;
    bool interactable = true;

    /// The product of the alphas of the enabled groups on `object` and above it.
    static float AlphaAt(const GameObject& object);
    /// False when an enabled group on `object` or above it does not block raycasts.
    static bool RaycastsAllowedAt(const GameObject& object);
    /// False when an enabled group on `object` or above it is not interactable.
    static bool InteractableAt(const GameObject& object);
};

} // namespace engine
