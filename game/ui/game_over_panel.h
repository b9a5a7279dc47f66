#pragma once

#include "game/ui/base_ui.h"
#include "platform/ui/rect_transform.h"

/// The win panel: win or lose content, and continue to the next level.
class GameOverPanel final : public BaseUI {
    SNAPFIT_OBJECT(GameOverPanel)
public:
    static constexpr glm::vec3 TABLET_BANNER{0, -232, 0};

    engine::Ref<engine::GameObject> winGo;
    engine::Ref<engine::GameObject> loseGo;
    engine::Ref<engine::RectTransform> banner;

    void Start() override;
    /// Shows the panel for an outcome.
    void SetInfo(bool _isWin);
    /// The continue button: next level, and the panel leaves; nothing once it is leaving.
    void OnContinue();
    bool IsWin() const { return isWin; }

private:
    bool isWin = false;
};
