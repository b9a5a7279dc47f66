#pragma once

#include "game/data/level_data.h"
#include "game/flow/game_events.h"
#include "game/play/item_controller.h"
#include "game/play/spawn_arrow.h"
#include "platform/world/job.h"

/// Owns the level's scene objects while it is played: builds its two models, counts the
/// drops that went into a matching slot and, at the fourth, plays the win sequence.
class LevelController final : public engine::Component {
    SNAPFIT_OBJECT(LevelController)
public:
    static constexpr int MATCHES_TO_WIN = 4;

    /// The model with the slots.
    engine::Ref<engine::GameObject> item;
    /// The animated model shown by the win sequence.
    engine::Ref<ItemController> itemController;
    engine::Ref<SpawnArrow> spawnArrow;
    int CountMatch = 0;
    /// The fireworks.
    engine::Ref<engine::GameObject> phaoHoa;

    void Start() override;
    void OnDestroy() override;

    /// Tears the level down: models go (at the end of the frame), count 0, fireworks hidden,
    /// pencil volley and any running win sequence stopped.
    void Reset();
    /// Builds the level's two models, the animated one hidden.
    void GenerateLevelData(LevelData* data);

private:
    void MatchSuccessEventCallback(const MatchSuccessEvent& e);
    engine::Routine IeWin();
    engine::JobHandle jobWin;
    /// Counts resets, so a win's late step can tell its level is gone.
    int levelEpoch = 0;
};
