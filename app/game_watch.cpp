#include "app/game_watch.h"

#include "game/flow/game_controller.h"
#include "game/flow/game_manager.h"
#include "game/play/input_controller.h"
#include "game/play/item_drag.h"
#include "game/play/item_object_info.h"
#include "game/play/pencil.h"
#include "game/ui/hint_controller.h"
#include "game/ui/item_info_ui.h"
#include "game/ui/ui_main_manager.h"
#include "platform/camera/camera.h"
#include "platform/input/touch.h"
#include "platform/prefs/player_prefs.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"

#include <algorithm>

using Orvel::Core::Runtime::EventManager::EventManager;

namespace snapfit {
namespace {

InputController* Input() {
    GameController* gc = GameController::Instance();
    return gc ? gc->inputController.Get() : nullptr;
}

bool ScreenRect(const engine::GameObject& object, glm::vec2& min, glm::vec2& size) {
    const auto* rt = object.GetComponent<engine::RectTransform>();
    if (!rt) return false;
    const auto corners = rt->GetWorldCorners();
    min = glm::vec2(corners[0]);
    size = glm::vec2(corners[2]) - min;
    return true;
}

} // namespace

GameWatch::GameWatch(engine::World& world) : world_(&world) {
    // Made first, so this system's input step runs after the touch layer's.
    engine::Touch& touch = engine::Touch::Of(world);
    world.AddSystem(this);
    // Presses are routed before the finger-down notifications, and lifts are handled after
    // them: looking here catches a press whose drop lands in the same input step.
    fingerDownListener_ = touch.onFingerDown.AddListener([this](const engine::Finger&) { CheckHeld(false); });
    EventManager::Instance()->AddListener(
        EventManager::EventDelegate<MatchSuccessEvent>::Bind<&GameWatch::OnMatchEvent>(this));
    EventManager::Instance()->AddListener(
        EventManager::EventDelegate<FinishGameEvent>::Bind<&GameWatch::OnFinishEvent>(this));
    engine::PlayerPrefs::SetWriteListener([this](const std::string& key, int value) {
        for (WatchListener* l : listeners_) l->OnSaved(key, value);
    });
}

GameWatch::~GameWatch() {
    engine::PlayerPrefs::SetWriteListener(nullptr);
    EventManager::Instance()->RemoveListener(
        EventManager::EventDelegate<MatchSuccessEvent>::Bind<&GameWatch::OnMatchEvent>(this));
    EventManager::Instance()->RemoveListener(
        EventManager::EventDelegate<FinishGameEvent>::Bind<&GameWatch::OnFinishEvent>(this));
    if (engine::Touch* touch = engine::Touch::Find(*world_))
        touch->onFingerDown.RemoveListener(fingerDownListener_);
    world_->RemoveSystem(this);
}

void GameWatch::OnInput() { CheckHeld(true); }

void GameWatch::CheckHeld(bool lifted) {
    InputController* input = Input();
    if (!input) return;
    ItemDrag* now = input->item.Get();
    ItemDrag* before = held_.Get();
    if (now == before) return;
    if (before) {
        // A lift drops with the game's own scan of the slot under the piece; a press while a
        // piece is held drops it back without one. The piece itself goes at the frame's end.
        ObjectType slot = ObjectType::None;
        if (lifted && before->sensor && before->sensor->Hit())
            if (engine::Collider* hit = before->sensor->info.collider.Get())
                if (auto* info = hit->GetGameObject()->GetComponent<ItemObjectInfo>()) slot = info->type;
        const bool success = slot != ObjectType::None && slot == before->type;
        for (WatchListener* l : listeners_) l->OnDrop(before->type, slot, success);
        // The game has just decided this drop: an accepted one names what glides in.
        if (lifted)
            if (engine::Transform* piece = input->LastDrop().piece.Get())
                gliding_.push_back({piece, before->type});
    }
    held_ = now;
    if (now)
        if (ItemInfoUI* card = input->HeldCard())
            for (WatchListener* l : listeners_) l->OnCardPressed(card->Id, card->objectType);
}

void GameWatch::OnMatchEvent(const MatchSuccessEvent& e) {
    for (WatchListener* l : listeners_) l->OnMatch(e.Type, e.IsSuccess);
}

void GameWatch::OnFinishEvent(const FinishGameEvent&) {
    for (WatchListener* l : listeners_) l->OnFinish();
}

void GameWatch::ReadCards() {
    cards_.clear();
    cardIds_.clear();
    UIMainManager* ui = UIMainManager::Instance();
    if (!ui || !ui->bottomPannel || !ui->bottomPannel->sss || !ui->bottomPannel->sss->content) return;
    // The content's children are the panels in strip order; walking them directly spares the
    // copy Panels() makes every frame.
    for (engine::Transform* child : ui->bottomPannel->sss->content->GetTransform()->Children()) {
        engine::GameObject* panel = child->GetGameObject();
        if (panel->IsDestroyed()) continue;
        const auto* card = panel->GetComponent<ItemInfoUI>();
        if (!card) continue;
        CardView v;
        v.id = card->Id;
        v.type = card->objectType;
        if (!ScreenRect(*panel, v.min, v.size)) continue;
        v.pressable =
            card->img && card->img->IsEnabled() && card->itemRaycast && card->itemRaycast->raycastTarget;
        cards_.push_back(v);
        cardIds_.push_back(panel->GetInstanceID());
    }
}

void GameWatch::AfterFrame() {
    GameController* gc = GameController::Instance();
    UIMainManager* ui = UIMainManager::Instance();
    LevelController* level = gc ? gc->levelController.Get() : nullptr;
    GameManager* gm = GameManager::Instance();
    if (!level || !ui || !gm || !gm->PlayerProfile || !gm->gameData) return;
    ReadCards();

    // A level is loaded when a new model is in place and the strip holds none of the cards it
    // held before that model came: the strip is filled last.
    engine::GameObject* model = level->item.Get();
    const int modelId = model ? model->GetInstanceID() : 0;
    if (modelId != modelId_) {
        modelId_ = modelId;
        waitingLoad_ = model != nullptr;
        baselineIds_ = previousIds_;
        winSeen_ = false;
    }
    // The bar slides back in with the new cards: they are where a player can press them once
    // it is home.
    const engine::PanelAnimator* bar = ui->bottomPannel ? ui->bottomPannel->UiElement() : nullptr;
    const bool barHome = !bar || bar->GetState() == engine::PanelAnimator::State::Visible;
    if (waitingLoad_ && barHome && !cards_.empty() &&
        std::none_of(cardIds_.begin(), cardIds_.end(), [this](int id) {
            return std::find(baselineIds_.begin(), baselineIds_.end(), id) != baselineIds_.end();
        })) {
        waitingLoad_ = false;
        loaded_ = true;
        const int index = gm->gameData->GetCurrentLevel();
        const std::vector<SlotView> slots = Slots();
        for (WatchListener* l : listeners_)
            l->OnLevelLoaded(gm->PlayerProfile->GameLevel, index, cards_, slots);
        written_ = cards_;
    }

    const auto samePlaces = [](const std::vector<CardView>& a, const std::vector<CardView>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const CardView& x, const CardView& y) { return x.SamePlace(y); });
    };
    const engine::SnapList* list = ui->bottomPannel ? ui->bottomPannel->sss.Get() : nullptr;
    const bool moving = list && (list->IsSnapping() || list->IsDragging());
    atRest_ = !moving && samePlaces(cards_, previous_);
    if (atRest_ && loaded_ && !waitingLoad_ && !samePlaces(cards_, written_)) {
        for (WatchListener* l : listeners_) l->OnStrip(cards_);
        written_ = cards_;
    }
    previous_ = cards_;
    previousIds_ = cardIds_;

    if (level->CountMatch < LevelController::MATCHES_TO_WIN) {
        winSeen_ = false;
    } else if (!winSeen_) {
        winSeen_ = true;
        const int index = gm->gameData->GetCurrentLevel();
        for (WatchListener* l : listeners_) l->OnWin(index);
    }

    if (GameOverPanel* panel = ui->gameOverPanel.Get()) {
        const bool visible = panel->IsVisible();
        // The panel leaves only through its continue button.
        if (visible != panelVisible_)
            for (WatchListener* l : listeners_) visible ? l->OnPanelShown() : l->OnContinue();
        panelVisible_ = visible;
    }

    // A hint starts and ends in a frame's update, never both in one frame: a look after each
    // frame sees every one.
    if (const HintController* hint = HintController::Current()) {
        const bool showing = hint->IsShowing();
        if (showing != hintShowing_)
            for (WatchListener* l : listeners_)
                showing ? l->OnHintShown(hint->ShownCard()->Id, hint->ShownSlot()->type, hint->IsGuide())
                        : l->OnHintHidden();
        hintShowing_ = showing;
    }

    // A glide ends when the piece is handed to the model; one that went with its level never lands.
    std::erase_if(gliding_, [this](const Glide& g) {
        if (!g.piece) return true;
        if (!g.piece->Parent()) return false;
        for (WatchListener* l : listeners_) l->OnLanded(g.type);
        return true;
    });

    // Instance ids only grow, so a pencil above the last one seen is new.
    int newest = lastPencil_;
    for (Pencil* pencil : world_->FindObjectsOfType<Pencil>()) {
        const int id = pencil->GetInstanceID();
        if (id <= lastPencil_) continue;
        newest = std::max(newest, id);
        for (WatchListener* l : listeners_) l->OnPencil();
    }
    lastPencil_ = newest;
}

std::vector<SlotView> GameWatch::Slots() const {
    std::vector<SlotView> out;
    GameController* gc = GameController::Instance();
    engine::Camera* camera = engine::Camera::Main();
    if (!gc || !gc->levelController || !gc->levelController->item || !camera) return out;
    for (ItemObjectInfo* slot : gc->levelController->item->GetComponentsInChildren<ItemObjectInfo>())
        out.push_back({slot->type, glm::vec2(camera->WorldToScreenPoint(slot->GetTransform()->Position()))});
    return out;
}

bool GameWatch::HoldsPiece() const {
    InputController* input = Input();
    return input && input->item;
}

bool GameWatch::ContinueButton(glm::vec2& at) const {
    UIMainManager* ui = UIMainManager::Instance();
    if (!ui || !ui->gameOverPanel || !ui->gameOverPanel->IsVisible()) return false;
    for (engine::Button* button :
         ui->gameOverPanel->GetGameObject()->GetComponentsInChildren<engine::Button>()) {
        glm::vec2 min, size;
        if (button->IsInteractable() && ScreenRect(*button->GetGameObject(), min, size)) {
            at = min + size * 0.5f;
            return true;
        }
    }
    return false;
}

} // namespace snapfit
