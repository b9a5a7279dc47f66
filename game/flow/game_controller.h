#pragma once

#include "game/flow/level_controller.h"
#include "platform/world/job.h"

class InputController;

/// The scene's controller of levels: loads the current level step by step, and moves the
/// level number on or back. Reached through JobSingleton<GameController>::Instance().
class GameController final : public engine::Component {
    SNAPFIT_OBJECT(GameController)
public:
    engine::Ref<InputController> inputController;
    engine::Ref<LevelController> levelController;

    static GameController* Instance() { return engine::JobSingleton<GameController>::Instance(); }

    void Awake() override;
    void Start() override;

    void LoadLevel();
    /// One level on, then a reload. Saved on pause and quit, not here.
    void NextLevel();
    /// One level back, then a reload; at level 0 it stays at 0 (no level comes before it).
    void PreviousLevel();

private:
    engine::Routine IeLoadLevel();
    engine::JobHandle jobLoadLevel;
};
