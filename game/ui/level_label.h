#pragma once

#include "platform/object/component.h"
#include "platform/object/ref.h"
#include "platform/ui/text.h"

#include <string>

/// Shows the player's level number ("Level 3") on a label: the saved level number counted
/// from 1, so it keeps growing as the levels cycle. It follows the number each frame, so a
/// continue or a level picked by hand shows at once.
class LevelLabel final : public engine::Component {
    SNAPFIT_OBJECT(LevelLabel)
public:
    engine::Ref<engine::Text> text;
    /// Put before the number.
    std::string prefix = "Level ";

    void Update() override;

private:
    int shown_ = -1;
};
