/*
 * Loads a level as a routine spread over several frames: the old level is reset, the models of the
 * current one are built, then the bottom panel makes its items. Start and both level steps go
 * through LoadLevel; the steps change the saved number first, because the routine reads it when it
 * builds.
 */
#include "game/flow/game_controller.h"

#include "core/utils/wait_utils.h"
#include "game/flow/game_manager.h"
#include "game/play/input_controller.h"
#include "game/ui/ui_main_manager.h"
#include "platform/object/reflect.h"

using Orvel::Core::Runtime::Utils::WaitUtils;

void GameController::Awake() { engine::JobSingleton<GameController>::Register(this); }

void GameController::Start() { LoadLevel(); }

void GameController::LoadLevel() {
    // A piece held across the change would be dropped on the next level's model.
    if (inputController) inputController->CancelDrag();
    if (jobLoadLevel) jobLoadLevel->Kill();
    jobLoadLevel = engine::Job::Make(this, IeLoadLevel());
    jobLoadLevel->Start();
}

void GameController::NextLevel() {
    GameManager::Instance()->PlayerProfile->AddLevel(1);
    LoadLevel();
}

void GameController::PreviousLevel() {
    GameManager::Instance()->PlayerProfile->AddLevel(-1);
    LoadLevel();
}

engine::Routine GameController::IeLoadLevel() {
    co_yield WaitUtils::WaitForFrame;
    levelController->Reset();
    co_yield WaitUtils::WaitForFrame;
    // The lookup wraps round the level list: with 5 levels, a saved number of 7 gives index 2.
    levelController->GenerateLevelData(GameManager::Instance()->gameData->GetCurrentLevelData());
    co_yield WaitUtils::WaitForFrame;
    // TakesPresses stays false until this last step is done and the job ends.
    UIMainManager::Instance()->bottomPannel->CreateItem();
}

SNAPFIT_REGISTER(GameController, void) {
    t.Field("inputController", &GameController::inputController)
        .Required()
        .Field("levelController", &GameController::levelController)
        .Required()
        .Method("LoadLevel", &GameController::LoadLevel)
        .Method("NextLevel", &GameController::NextLevel)
        .Method("PreviousLevel", &GameController::PreviousLevel);
}
