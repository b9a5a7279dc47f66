#pragma once

#include "core/singleton/singleton.h"
#include "game/flow/game_events.h"
#include "game/ui/bottom_panel.h"
#include "game/ui/game_over_panel.h"

#include <deque>

/// The UI's single instance: holds the bottom strip and the win panel, and shows the win
/// panel when a level is won.
class UIMainManager final : public Orvel::Core::Runtime::Singleton::Singleton<UIMainManager> {
    SNAPFIT_OBJECT(UIMainManager)
public:
    engine::Ref<BottomPanel> bottomPannel;
    engine::Ref<GameOverPanel> gameOverPanel;
    /// Pop-up panels; nothing in the game uses it yet.
    std::deque<engine::Ref<engine::PanelAnimator>> QueuePopup;

    void Init() override {}
    void Start() override;
    void OnDestroy() override;

private:
    friend struct UIMainManagerFields;
    void FinishGameEventCallback(const FinishGameEvent& e);
    engine::Ref<engine::PanelAnimator> background;
};
