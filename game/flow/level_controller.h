#pragma once

#include "game/data/level_data.h"
#include "game/flow/game_events.h"
#include "game/play/item_controller.h"
#include "game/play/spawn_arrow.h"
#include "platform/world/job.h"

#include <vector>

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

    /// Tears the level down: count 0, fireworks hidden, pencil volley and any running win
    /// sequence stopped. The models stay on the screen until GenerateLevelData makes the next
    /// ones and go at the end of that frame, so a level change never draws an empty scene.
    void Reset();
    /// Builds the level's two models, the animated one hidden; the models of the level reset
    /// before go at the end of this frame.
    void GenerateLevelData(LevelData* data);

private:
    void MatchSuccessEventCallback(const MatchSuccessEvent& e);
    engine::Routine IeWin();
    engine::JobHandle jobWin;
    /// The models a reset tore down, still drawn until their successors are made.
    std::vector<engine::Ref<engine::GameObject>> outgoing;
    /// Counts resets, so a win's late step can tell its level is gone.
    int levelEpoch = 0;
};
