#pragma once

// A small but whole game scene built for the loop's tests: a camera, the managers, a model
// with four slots, four pieces of both shapes, the strip of cards and the win panel, all
// loaded from JSON like the real game; and touches driven through the touch layer.

#include "game/flow/game_controller.h"
#include "game/flow/game_manager.h"
#include "game/ui/item_info_ui.h"
#include "game/ui/ui_main_manager.h"
#include "platform/assets/asset_store.h"
#include "platform/camera/camera.h"
#include "platform/input/touch.h"
#include "platform/prefs/player_prefs.h"
#include "testkit/engine/headless.h"

#include <string>
#include <vector>

namespace looptest {

class GameLoop : public testkit::Headless {
protected:
    GameLoop();
    ~GameLoop() override;

    /// Loads the scene and waits until the first level's strip is filled.
    void Boot(int levelCount = 2);
    /// Loads the shipped assets' main scene at this saved level number and waits until its
    /// strip is filled.
    void BootShipped(int levelNumber);
    /// Card objects in strip order.
    std::vector<ItemInfoUI*> Cards() const;
    ItemInfoUI* CardOfType(ObjectType type) const;
    glm::vec2 ScreenOf(const ItemInfoUI* card) const;
    /// The screen point of the current model's slot of this type.
    glm::vec2 SlotScreen(ObjectType type) const;
    /// Presses a card, drags over ten frames to `to` and lifts there.
    void Drag(ItemInfoUI* card, glm::vec2 to, int finger = 0);
    void Press(glm::vec2 at, int finger = 0);
    void MoveTo(glm::vec2 to, int finger = 0);
    void Lift(glm::vec2 at, int finger = 0);
    /// Four correct drops, each reported before the next.
    void WinLevel();
    /// Collects every MatchSuccessEvent raised, with the frame it came in.
    struct Report {
        ObjectType type;
        bool success;
        long long frame;
    };
    std::vector<Report> reports;
    int finishes = 0;

    GameController* controller() const { return GameController::Instance(); }
    LevelController* level() const { return controller()->levelController.Get(); }

private:
    void OnMatch(const MatchSuccessEvent& e);
    void OnFinish(const FinishGameEvent& e);
};

} // namespace looptest
