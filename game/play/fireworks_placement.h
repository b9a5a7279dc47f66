#pragma once

#include "platform/base/rect.h"
#include "platform/camera/camera_framing.h"
#include "platform/object/component.h"
#include "platform/object/ref.h"
#include "platform/ui/panel_placement.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

/// On the fireworks' root: while it is shown, each burst is moved, in the plane it lies in, to
/// its spot over the framed model, then as little as needed for everything it throws to stay
/// on the screen between the level label and the card bar (the framing's area) and clear of
/// the win panel's box (where `panel` puts it, shown yet or not). The fireworks are as large as
/// they were authored, so they keep their size beside the model on every screen; where the
/// free space is smaller than a burst, the burst is centred in it.
///
/// A burst's reach is what its particle systems (its own and its children's) can throw: their
/// speed over their lifetime, the fall that gravity adds below, the shape's radius and half a
/// particle's size.
class FireworksPlacement final : public engine::Component {
    SNAPFIT_OBJECT(FireworksPlacement)
public:
    engine::Ref<engine::CameraFraming> framing;
    engine::Ref<engine::PanelPlacement> panel;
    /// The bursts, each an object with its particle systems.
    std::vector<engine::Ref<engine::GameObject>> bursts;
    /// Where each burst goes, one for each (a file with another count does not load): a point
    /// of the framed model's box on the screen (0, 0 its bottom-left corner, 1, 1 its top-right;
    /// beyond 1 above or right of it).
    std::vector<glm::vec2> spots;
    /// World units kept clear around a burst's reach, from the screen's edges and the panel.
    float margin = 0.15f;

    /// Placed before the bursts' systems first emit, so the first flash is where it belongs.
    void OnEnable() override { Place(); }
    void LateUpdate() override { Place(); }
    /// Moves every burst to its place for the current framing.
    void Place();

    /// How far each side of its place a burst's particles can reach, in world units: left and
    /// right `x`, above `y`, below `z` (gravity pulls them further down).
    static glm::vec3 Reach(const engine::GameObject& burst);

private:
    /// Each burst's Reach, measured at the first placing.
    std::vector<glm::vec3> reach_;
};
