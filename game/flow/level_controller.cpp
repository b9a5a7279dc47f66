#include "game/flow/level_controller.h"

#include "game/flow/game_manager.h"
#include "game/ui/ui_main_manager.h"
#include "platform/object/reflect.h"
#include "platform/time/reduced_motion.h"
#include "platform/tween/tween.h"
#include "platform/world/world.h"

#include <algorithm>

using Orvel::Core::Runtime::EventManager::EventManager;
using MatchDelegate = EventManager::EventDelegate<MatchSuccessEvent>;

void LevelController::Start() {
    EventManager::Instance()->AddListener(
        MatchDelegate::Bind<&LevelController::MatchSuccessEventCallback>(this));
}

void LevelController::OnDestroy() {
    EventManager::Instance()->RemoveListener(
        MatchDelegate::Bind<&LevelController::MatchSuccessEventCallback>(this));
}

void LevelController::Reset() {
    // Kept until the next models exist: destroyed here, they would leave the frame between
    // the load's steps with nothing but sky.
    for (engine::GameObject* model : {itemController ? itemController->GetGameObject() : nullptr, item.Get()})
        if (model && std::none_of(outgoing.begin(), outgoing.end(),
                                  [model](const auto& o) { return o.Get() == model; }))
            outgoing.emplace_back(model);
    CountMatch = 0;
    ++levelEpoch;
    phaoHoa->SetActive(false);
    spawnArrow->Stop();
    // A win sequence still running would work on the models being torn down.
    if (jobWin) jobWin->Kill();
}

void LevelController::GenerateLevelData(LevelData* data) {
    for (const auto& model : outgoing)
        if (model) engine::Destroy(model.Get());
    outgoing.clear();
    item = engine::Instantiate(*data->item);
    engine::GameObject* animated = engine::Instantiate(*data->itemAnimtion);
    itemController = animated->GetComponent<ItemController>();
    animated->SetActive(false);
}

void LevelController::MatchSuccessEventCallback(const MatchSuccessEvent& e) {
    if (!e.IsSuccess) return;
    ++CountMatch;
    // Only the fourth success wins: a level is won once, whatever reaches here after it.
    if (CountMatch != MATCHES_TO_WIN) return;
    jobWin = engine::Job::Make(this, IeWin());
    jobWin->Start();
}

engine::Routine LevelController::IeWin() {
    phaoHoa->SetActive(true);
    item->SetActive(false);
    itemController->GetGameObject()->SetActive(true);
    // The bar and its spent last card leave the screen for the win; the next level's strip
    // brings the bar back.
    if (UIMainManager* ui = UIMainManager::Instance(); ui && ui->bottomPannel) ui->bottomPannel->Hide();
    if (GameManager::Instance()->gameData->GetCurrentLevel() != 0) {
        itemController->SetAnimation("Run");
        co_yield engine::WaitForSeconds(1.0f);
    }
    engine::Ref<SpawnArrow> volley = spawnArrow;
    engine::Ref<LevelController> self = this;
    const int epoch = levelEpoch;
    // With reduced motion the model is at once where it lands, without the overshoot.
    const float drop = engine::ReducedMotion::On() ? 0.0f : 0.3f;
    engine::Tweens::MoveY(itemController->GetTransform(), GetTransform()->Position().y - 2, drop)
        ->SetEase(engine::Ease::OutBack)
        .OnComplete([volley, self, epoch] {
            // A reset since the win has stopped the volley for good.
            if (!self || self->levelEpoch != epoch) return;
            if (GameManager::Instance()->gameData->GetCurrentLevel() == 0 && volley) volley->RunSpawnPencil();
        });
    co_yield engine::WaitForSeconds(0.3f);
    EventManager::Instance()->Raise(FinishGameEvent());
}

SNAPFIT_REGISTER(LevelController, void) {
    t.Field("spawnArrow", &LevelController::spawnArrow)
        .Required()
        .Field("phaoHoa", &LevelController::phaoHoa)
        .Required();
}
