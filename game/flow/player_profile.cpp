#include "game/flow/player_profile.h"

#include "platform/log/log.h"
#include "platform/prefs/player_prefs.h"

#include <algorithm>
#include <cstdint>

namespace {

int Clamped(int64_t level) {
    return static_cast<int>(std::clamp<int64_t>(level, 0, PlayerProfile::MAX_LEVEL));
}

} // namespace

// Added in 64 bits, so 1,000,000,000 plus 2,000,000,000 is clamped to MAX_LEVEL instead of
// overflowing an int.
void PlayerProfile::AddLevel(int value) { SetLevel(Clamped(static_cast<int64_t>(GameLevel) + value)); }

void PlayerProfile::SetLevel(int value) {
    const int level = Clamped(value);
    if (level == GameLevel) return;
    GameLevel = level;
    // Saved as it changes, so a crash or a power loss loses no level won.
    Save();
}

void PlayerProfile::Save() { engine::PlayerPrefs::SetInt(PlayerPrefParam::GAME_LEVEL, GameLevel); }

void PlayerProfile::Load() {
    // Read wide, so that a number beyond an int is named as it is stored when it is corrected.
    const int64_t stored = engine::PlayerPrefs::GetInt64(PlayerPrefParam::GAME_LEVEL, 0);
    GameLevel = Clamped(stored);
    if (GameLevel == stored) return;
    engine::Log::Warning("saved level " + std::to_string(stored) + " is outside 0 to " +
                         std::to_string(MAX_LEVEL) + "; playing level " + std::to_string(GameLevel));
    Save();
}
