#pragma once

#include "core/singleton/singleton.h"
#include "game/data/game_data.h"
#include "game/data/object_pooler.h"
#include "game/flow/player_profile.h"

#include <memory>

/// The game-wide single instance: owns the player profile and the root data assets, loads
/// the profile at start-up and saves it when the application pauses or quits.
class GameManager final : public Orvel::Core::Runtime::Singleton::Singleton<GameManager> {
    SNAPFIT_OBJECT(GameManager)
public:
    engine::Ref<ObjectPooler> pooler;
    engine::Ref<GameData> gameData;
    std::unique_ptr<::PlayerProfile> PlayerProfile;

    void Init() override;
    /// True when the pointer is over an element of the UI that receives presses.
    bool IsMouseOverUI() const;
    void OnApplicationPause(bool pause) override;
    void OnApplicationQuit() override;
};
