/*
 * Creates the player profile in Init and writes it to the preference store on pause, not on
 * resume, and on quit.
 */
#include "game/flow/game_manager.h"

#include "platform/log/log.h"
#include "platform/object/reflect.h"
#include "platform/ui/event_system.h"

void GameManager::Init() {
    // The leading :: names the class, because inside GameManager the plain name finds the member
    // of the same name.
    PlayerProfile = std::make_unique<::PlayerProfile>();
    PlayerProfile->Load();
}

bool GameManager::IsMouseOverUI() const { return engine::EventSystem::Get().IsPointerOverUi(); }

void GameManager::OnApplicationPause(bool pause) {
    engine::Log::Info(std::string("---------------OnApplicationPause = ") + (pause ? "True" : "False"));
    // A duplicate that removed itself never made a profile.
    if (pause && PlayerProfile) PlayerProfile->Save();
}

void GameManager::OnApplicationQuit() {
    engine::Log::Info("---------------OnApplicationQuit");
    if (PlayerProfile) PlayerProfile->Save();
}

SNAPFIT_REGISTER(GameManager, void) {
    t.Field("pooler", &GameManager::pooler).Field("gameData", &GameManager::gameData).Required();
}
