/*
 * Shows the outcome of a level and leads on to the next one. SetInfo picks the content and brings
 * the panel up; OnContinue, registered by name, asks GameController for the next level and hides
 * the panel.
 */
#include "game/ui/game_over_panel.h"

#include "core/utils/device_utils.h"
#include "game/flow/game_controller.h"
#include "platform/object/reflect.h"

using Orvel::Core::Runtime::Utils::DeviceType;
using Orvel::Core::Runtime::Utils::DeviceUtils;

void GameOverPanel::Start() {
    if (DeviceUtils::GetDeviceType() == DeviceType::Tablet) banner->SetAnchoredPosition3D(TABLET_BANNER);
}

void GameOverPanel::SetInfo(bool _isWin) {
    isWin = _isWin;
    // The two objects get opposite states, so one outcome replaces the other when the panel is
    // used again.
    winGo->SetActive(isWin);
    loseGo->SetActive(!isWin);
    Show();
}

void GameOverPanel::OnContinue() {
    // A second tap while the panel leaves would skip a level.
    if (!IsVisible()) return;
    GameController::Instance()->NextLevel();
    Hide();
}

SNAPFIT_REGISTER(GameOverPanel, BaseUI) {
    t.Field("winGo", &GameOverPanel::winGo)
        .Required()
        .Field("loseGo", &GameOverPanel::loseGo)
        .Required()
        .Field("banner", &GameOverPanel::banner)
        .Required()
        .Method("OnContinue", &GameOverPanel::OnContinue);
}
