#include "game/flow/player_profile.h"

#include "platform/prefs/player_prefs.h"

void PlayerProfile::Save() { engine::PlayerPrefs::SetInt(PlayerPrefParam::GAME_LEVEL, GameLevel); }

void PlayerProfile::Load() { GameLevel = engine::PlayerPrefs::GetInt(PlayerPrefParam::GAME_LEVEL, 0); }
