#pragma once

#include "platform/object/ref.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

#include <glm/vec2.hpp>

namespace Orvel::Core::Runtime::Tutorial {

/// A tutorial overlay: covers its rectangle with its colour except for a rectangular hole, and
/// takes every press except those inside the hole, so only the highlighted element can be
/// pressed.
///
/// Play copies the target's layout onto the authored `_targetArea` once; from then on the hole
/// follows `_targetArea`, not the target. The hole is recomputed after every frame's updates
/// (LateUpdate, late in the order so other LateUpdates' moves are seen) and the mesh is rebuilt
/// only when a corner moved. Presses pass through exactly where the hole is open: inside
/// `_targetArea` while it is the active hole.
///
/// Its mesh spans the mask's rectangle (for a centred pivot: ±w/2, ±h/2 around the origin).
class GuideMask final : public engine::Graphic, public engine::RaycastFilter {
    SNAPFIT_OBJECT(GuideMask)
public:
    /// After the usual LateUpdates, so a hole moved by one of them is drawn in the same frame.
    static constexpr int EXECUTION_ORDER = 1000;

    /// The mask that last ran Init.
    static inline engine::Ref<GuideMask> Self;

    void Init();
    /// Shows the mask with its hole over `target`; with none, over nothing (the touch area goes
    /// to (1000, 1000), off the canvas).
    void Play(engine::RectTransform* target);
    /// Deactivates the mask's object.
    void Close();

    /// False (the press passes through) inside the open hole.
    bool IsRaycastLocationValid(glm::vec2 screenPoint, const engine::Camera* eventCamera) const override;

    void LateUpdate() override;

    /// Hole corners in the mask's local space, as last built.
    glm::vec2 TargetMin() const { return _targetMin; }
    glm::vec2 TargetMax() const { return _targetMax; }
    engine::RectTransform* TargetArea() const { return _targetArea.Get(); }

protected:
    void FillMesh(engine::UiMesh& mesh) override;

private:
    friend struct GuideMaskFields;

    void RefreshView();
    /// The hole is open: there is a target and its object is switched on.
    bool HoleOpen() const;

    engine::Ref<engine::RectTransform> _target;
    glm::vec2 _targetMin{0.0f};
    glm::vec2 _targetMax{0.0f};
    engine::Ref<engine::RectTransform> _targetArea;
};

} // namespace Orvel::Core::Runtime::Tutorial
