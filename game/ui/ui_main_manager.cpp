/*
 * Ties the end of a game to the win panel: from Start until OnDestroy, a FinishGameEvent listener
 * opens gameOverPanel. Start also empties the pop-up queue and gives the panel manager the
 * background to use.
 */
#include "game/ui/ui_main_manager.h"

#include "platform/object/reflect.h"
#include "platform/ui/panel_manager.h"

using Orvel::Core::Runtime::EventManager::EventManager;
using FinishDelegate = EventManager::EventDelegate<FinishGameEvent>;

void UIMainManager::Start() {
    QueuePopup.clear();
    engine::PanelManager::Get().SetBackground(background.Get(), GetTransform());
    EventManager::Instance()->AddListener(
        FinishDelegate::Bind<&UIMainManager::FinishGameEventCallback>(this));
}

void UIMainManager::OnDestroy() {
    // The delegate is bound to the same method and object as in Start, which identifies the
    // listener to remove.
    EventManager::Instance()->RemoveListener(
        FinishDelegate::Bind<&UIMainManager::FinishGameEventCallback>(this));
}

void UIMainManager::FinishGameEventCallback(const FinishGameEvent&) { gameOverPanel->SetInfo(true); }

struct UIMainManagerFields {
    static auto Background() { return &UIMainManager::background; }
};

SNAPFIT_REGISTER(UIMainManager, void) {
    t.Field("background", UIMainManagerFields::Background())
        .Field("bottomPannel", &UIMainManager::bottomPannel)
        .Required()
        .Field("gameOverPanel", &UIMainManager::gameOverPanel)
        .Required();
}
