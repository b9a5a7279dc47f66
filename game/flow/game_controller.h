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

    /// Builds the current level anew. A drag under way is cancelled at once and a load still
    /// running is dropped, so two calls in a row build one level.
    void LoadLevel();
    /// One level on (saved at once), then a reload.
    void NextLevel();
    /// One level back (saved at once), then a reload; at level 0 it stays at 0 (no level
    /// comes before it).
    void PreviousLevel();
    /// False while a level is being built: its strip is not the one being filled.
    bool TakesPresses() const { return !jobLoadLevel || !jobLoadLevel->IsRunning(); }

private:
    engine::Routine IeLoadLevel();
    engine::JobHandle jobLoadLevel;
};
