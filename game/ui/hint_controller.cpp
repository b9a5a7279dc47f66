#include "game/ui/hint_controller.h"

#include "game/flow/game_controller.h"
#include "game/flow/game_manager.h"
#include "game/play/input_controller.h"
#include "game/play/item_object_info.h"
#include "game/ui/item_info_ui.h"
#include "game/ui/ui_main_manager.h"
#include "platform/camera/camera.h"
#include "platform/object/reflect.h"
#include "platform/render/mesh_ghost.h"
#include "platform/render/mesh_renderer.h"
#include "platform/time/reduced_motion.h"
#include "platform/time/screen.h"
#include "platform/time/time.h"
#include "platform/ui/canvas.h"
#include "platform/world/world.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

namespace {

engine::Rect ScreenRectOf(const engine::RectTransform& rt) {
    const auto c = rt.GetWorldCorners();
    return engine::Rect::MinMax(glm::vec2(c[0]), glm::vec2(c[2]));
}

bool OnScreen(glm::vec2 p) {
    return p.x >= 0 && p.y >= 0 && p.x < static_cast<float>(engine::Screen::Width()) &&
           p.y < static_cast<float>(engine::Screen::Height());
}

/// A card a player could press now: its picture shown, taking presses, on the screen.
bool Pressable(const ItemInfoUI& card) {
    const engine::RectTransform* rt = card.GetGameObject()->GetComponent<engine::RectTransform>();
    return !card.IsMatched() && card.img && card.img->IsEnabled() && card.itemRaycast &&
           card.itemRaycast->raycastTarget && rt && OnScreen(ScreenRectOf(*rt).Center());
}

/// Only shapes to be seen, nothing that senses, collides or runs: what a ghost may copy.
bool OnlyLooks(const engine::GameObject& object) {
    for (const auto& c : object.Components())
        if (c.get() != object.GetTransform() && !engine::As<engine::MeshRenderer>(c.get())) return false;
    for (const engine::Transform* child : object.GetTransform()->Children())
        if (!OnlyLooks(*child->GetGameObject())) return false;
    return true;
}

bool Near(const engine::Rect& a, const engine::Rect& b) {
    constexpr float PIXEL = 0.5f;
    return std::abs(a.x - b.x) < PIXEL && std::abs(a.y - b.y) < PIXEL &&
           std::abs(a.width - b.width) < PIXEL && std::abs(a.height - b.height) < PIXEL;
}

} // namespace

void HintController::Start() {
    current_ = this;
    mask_ = mask->GetComponent<Orvel::Core::Runtime::Tutorial::GuideMask>();
    hand_ = hand->GetComponent<HandController>();
    mask_->SetColor(maskColor);
    // It lights the way and takes no press: wherever its hole is, the card stays pressable, and
    // so do the other cards and the speaker button (a player may mute the first minute too).
    mask_->raycastTarget = false;
    mask_->Close();
    ghost->SetActive(false);
}

void HintController::OnDestroy() {
    if (hand_) hand_->EndGuided();
}

void HintController::OnTouch(const engine::Finger&) { touched_ = true; }

ItemInfoUI* HintController::ShownCard() const { return card_.Get(); }
ItemObjectInfo* HintController::ShownSlot() const { return slot_.Get(); }

bool HintController::GuideDue() const {
    const GameManager* gm = GameManager::Instance();
    return !placed_ && gm && gm->PlayerProfile && gm->PlayerProfile->GameLevel == 0;
}

bool HintController::GameWaits() const {
    GameController* gc = GameController::Instance();
    if (!gc || !gc->TakesPresses()) return false;
    const InputController* input = gc->inputController.Get();
    const LevelController* level = gc->levelController.Get();
    if (!input || !level || input->item || !level->item ||
        level->CountMatch >= LevelController::MATCHES_TO_WIN)
        return false;
    // An accepted piece on its way to its slot is not yet part of the model.
    if (const engine::Transform* gliding = input->LastDrop().piece.Get(); gliding && !gliding->Parent())
        return false;
    const UIMainManager* ui = UIMainManager::Instance();
    if (!ui || !ui->bottomPannel || (ui->gameOverPanel && ui->gameOverPanel->IsVisible())) return false;
    // The bar home and the strip still: the cards are where a player would press them.
    const engine::PanelAnimator* bar = ui->bottomPannel->UiElement();
    if (bar && bar->GetState() != engine::PanelAnimator::State::Visible) return false;
    const engine::SnapList* list = ui->bottomPannel->sss.Get();
    return list && list->content && !list->IsSnapping() && !list->IsDragging();
}

bool HintController::FindMove(bool guide, ItemInfoUI*& card, ItemObjectInfo*& slot) const {
    card = nullptr;
    slot = nullptr;
    const engine::SnapList* list = UIMainManager::Instance()->bottomPannel->sss.Get();
    for (engine::Transform* child : list->content->GetTransform()->Children()) {
        ItemInfoUI* c = child->GetGameObject()->IsDestroyed()
                            ? nullptr
                            : child->GetGameObject()->GetComponent<ItemInfoUI>();
        if (!c) continue;
        // The guide shows the first card (the one it lights) or none; a hint the first card
        // that can be pressed.
        if (guide || Pressable(*c)) {
            card = c;
            break;
        }
    }
    if (!card || !Pressable(*card)) return false;
    const LevelController* level = GameController::Instance()->levelController.Get();
    for (ItemObjectInfo* s : level->item->GetComponentsInChildren<ItemObjectInfo>())
        if (s->type == card->objectType) {
            slot = s;
            return true;
        }
    return false;
}

void HintController::Update() {
    const bool touched = touched_;
    touched_ = false;
    // Every success leaves its level's count above 0 until the next level is built.
    if (const GameController* gc = GameController::Instance(); gc && gc->levelController)
        placed_ = placed_ || gc->levelController->CountMatch > 0;
    if (phase_ != Phase::Off) {
        // A touch ends a hint; the guide waits for a card to be pressed, which stops the game
        // waiting. Either ends when its move no longer fits.
        const bool fits = GameWaits() && card_ && slot_ && Pressable(*card_) && guide_ == GuideDue();
        if (!fits || (touched && !guide_))
            Hide();
        else
            Advance(engine::Time::DeltaTime());
        return;
    }
    if (touched || !GameWaits()) {
        idle_ = 0;
        return;
    }
    idle_ += engine::Time::DeltaTime();
    const bool guide = GuideDue();
    if (idle_ < (guide && !guideShown_ ? guideDelay : idleTime)) return;
    ItemInfoUI* card = nullptr;
    ItemObjectInfo* slot = nullptr;
    if (FindMove(guide, card, slot)) Show(card, slot, guide);
}

void HintController::Show(ItemInfoUI* card, ItemObjectInfo* slot, bool guide) {
    card_ = card;
    slot_ = slot;
    guide_ = guide;
    guideShown_ = guideShown_ || guide;
    holeShaped_ = false;
    hand_->BeginGuided();
    Enter(Phase::Press);
    hand_->HandDown(ScreenRectOf(*card->GetGameObject()->GetComponent<engine::RectTransform>()).Center());
    Advance(0);
}

void HintController::Hide() {
    if (phase_ == Phase::Off) return;
    phase_ = Phase::Off;
    idle_ = 0;
    mask_->Close();
    holeShaped_ = false;
    if (hand_) hand_->EndGuided();
    ClearGhost();
    card_ = nullptr;
    slot_ = nullptr;
}

float HintController::CanvasScale() const {
    const engine::Canvas* canvas = mask_->GetCanvas();
    const float scale = canvas ? canvas->ScaleFactor() : 1.0f;
    return scale > 0 ? scale : 1.0f;
}

engine::Rect HintController::SlotScreenRect(const ItemObjectInfo& slot, float cardPixels) {
    const engine::Camera* camera = engine::Camera::Main();
    if (!camera) return {0, 0, 0, 0};
    glm::vec2 lo(1e9f), hi(-1e9f);
    // The marker's shapes stand where the piece will: each is its unit shape scaled by its
    // size, so the corners of that box bound it.
    for (const engine::MeshRenderer* m :
         slot.GetGameObject()->GetComponentsInChildren<engine::MeshRenderer>())
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 local = m->size * glm::vec3(corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f,
                                                        corner & 4 ? 0.5f : -0.5f);
            const glm::vec2 p(camera->WorldToScreenPoint(m->GetTransform()->TransformPoint(local)));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    if (hi.x < lo.x) {
        const glm::vec2 p(camera->WorldToScreenPoint(slot.GetTransform()->Position()));
        return {p.x - cardPixels * 0.5f, p.y - cardPixels * 0.5f, cardPixels, cardPixels};
    }
    return engine::Rect::MinMax(lo, hi);
}

float HintController::RoomAroundCard(const engine::Rect& card) const {
    float room = std::numeric_limits<float>::infinity();
    const engine::SnapList* list = UIMainManager::Instance()->bottomPannel->sss.Get();
    for (const engine::Transform* child : list->content->GetTransform()->Children()) {
        const engine::GameObject* other = child->GetGameObject();
        const auto* rt = other->GetComponent<engine::RectTransform>();
        if (other->IsDestroyed() || other == card_->GetGameObject() || !other->ActiveSelf() || !rt) continue;
        const engine::Rect r = ScreenRectOf(*rt);
        // The gap along the row; a card beside it in neither direction leaves all the room.
        const float gap = std::max(r.x - (card.x + card.width), card.x - (r.x + r.width));
        if (gap >= 0) room = std::min(room, gap * 0.5f);
    }
    return room;
}

void HintController::ShapeHole(const engine::Rect& pixels, float maxPad) {
    const float scale = CanvasScale();
    const float pad = std::min(HOLE_PADDING * scale, maxPad);
    const engine::Rect grown{pixels.x - pad, pixels.y - pad, pixels.width + 2 * pad, pixels.height + 2 * pad};
    if (holeShaped_ && Near(grown, hole_)) return;
    hole_ = grown;
    holeShaped_ = true;
    engine::RectTransform* h = holeRect.Get();
    h->SetSizeDelta({grown.width / scale, grown.height / scale});
    const glm::vec2 c = grown.Center();
    h->GetTransform()->SetPosition({c.x, c.y, 0});
    mask_->Play(h);
}

void HintController::MakeGhost() {
    ClearGhost();
    const LevelData* level = GameManager::Instance()->gameData->GetCurrentLevelData();
    const auto found = level->objectData->sceneNodeDict.find(card_->objectType);
    if (found == level->objectData->sceneNodeDict.end() || !found->second) return;
    const engine::GameObject& piece = *found->second;
    // The piece's depth and turn, as a press would spawn it; of its parts only what is seen.
    ghostDepth_ = piece.GetTransform()->Position().z;
    ghost->GetTransform()->SetRotation(piece.GetTransform()->Rotation());
    for (const engine::Transform* part : piece.GetTransform()->Children())
        if (OnlyLooks(*part->GetGameObject()))
            engine::Instantiate(*part->GetGameObject(), ghost->GetTransform());
    ghost->SetActive(true);
}

void HintController::ClearGhost() {
    if (!ghost) return;
    ghost->SetActive(false);
    for (engine::Transform* part : ghost->GetTransform()->Children()) engine::Destroy(part->GetGameObject());
}

void HintController::PlaceGhost(glm::vec2 screen) {
    const engine::Camera* camera = engine::Camera::Main();
    if (!camera) return;
    const glm::vec3 world = camera->ScreenToWorldPoint(glm::vec3(screen, 0));
    ghost->GetTransform()->SetPosition({world.x, world.y, ghostDepth_});
}

void HintController::Enter(Phase phase) {
    phase_ = phase;
    phaseTime_ = 0;
}

void HintController::Advance(float dt) {
    // Where the card and the slot are now: the layout may change under the hint (a turned screen).
    const engine::Rect cardRect =
        ScreenRectOf(*card_->GetGameObject()->GetComponent<engine::RectTransform>());
    const glm::vec2 from = cardRect.Center();
    const glm::vec2 to(engine::Camera::Main()->WorldToScreenPoint(slot_->GetTransform()->Position()));
    phaseTime_ += dt;
    switch (phase_) {
    case Phase::Off:
        break;
    case Phase::Press:
        if (phaseTime_ < pressTime) break;
        Enter(Phase::Carry);
        MakeGhost();
        carryTime_ = glm::length(to - from) / CanvasScale() /
                     std::max(handSpeed * (engine::ReducedMotion::On() ? REDUCED_MOTION_PACE : 1.0f), 1.0f);
        [[fallthrough]];
    case Phase::Carry: {
        const float s = carryTime_ > 0 ? std::min(1.0f, phaseTime_ / carryTime_) : 1.0f;
        // Eased at both ends, as a hand lifts a piece and sets it down.
        const glm::vec2 at = from + (to - from) * (s * s * (3.0f - 2.0f * s));
        hand_->UpdateHandPos(at);
        PlaceGhost(at);
        if (s < 1.0f) break;
        Enter(Phase::Drop);
        hand_->HandUp(to);
        break;
    }
    case Phase::Drop:
        if (phaseTime_ < dropTime) break;
        Enter(Phase::Rest);
        ClearGhost();
        break;
    case Phase::Rest:
        // The hand hides on its own after its release; the next press waits for that.
        if (phaseTime_ < std::max(0.0f, hand_->ReleaseTime() - dropTime) + restTime) break;
        Enter(Phase::Press);
        hand_->HandDown(from);
        break;
    }
    if (!guide_) return;
    // While the hand carries, the slot is lit; the rest of the time, the card.
    const bool onSlot = phase_ == Phase::Carry || phase_ == Phase::Drop;
    if (onSlot)
        ShapeHole(SlotScreenRect(*slot_, cardRect.width), std::numeric_limits<float>::infinity());
    else
        ShapeHole(cardRect, RoomAroundCard(cardRect));
}

SNAPFIT_REGISTER(HintController, void) {
    using engine::FieldRange;
    t.Method("OnTouch", &HintController::OnTouch)
        .Field("mask", &HintController::mask)
        .Field("holeRect", &HintController::holeRect)
        .Field("hand", &HintController::hand)
        .Field("ghost", &HintController::ghost)
        .Field("maskColor", &HintController::maskColor)
        .Field("guideDelay", &HintController::guideDelay, FieldRange::Between(0, 60))
        .Field("idleTime", &HintController::idleTime, FieldRange::Between(0.5, 600))
        .Field("handSpeed", &HintController::handSpeed, FieldRange::Between(50, 10000))
        .Field("pressTime", &HintController::pressTime, FieldRange::Between(0.1, 10))
        .Field("dropTime", &HintController::dropTime, FieldRange::Between(0, 10))
        .Field("restTime", &HintController::restTime, FieldRange::Between(0, 60))
        .CheckInFile([](const HintController& h, engine::LoadContext& ctx) {
            // Each is used without a test at play: a scene lacking one is refused at load.
            using Orvel::Core::Runtime::Tutorial::GuideMask;
            const struct {
                const char* field;
                const char* needs;
                bool ok;
            } refs[] = {
                {"mask", "an object of this file with a GuideMask",
                 h.mask && h.mask->GetComponent<GuideMask>()},
                {"holeRect", "a RectTransform of this file", h.holeRect.Get() != nullptr},
                {"hand", "an object of this file with a HandController",
                 h.hand && h.hand->GetComponent<HandController>()},
                // Under another object, or without a DrawOver, the ghost would be drawn under the cards.
                {"ghost", "a root object of this file with a DrawOver",
                 h.ghost && !h.ghost->GetTransform()->Parent() && h.ghost->GetComponent<engine::DrawOver>()},
            };
            for (const auto& r : refs)
                if (!r.ok) {
                    engine::LoadContext::Scope scope(ctx, r.field);
                    return ctx.Fail(std::string("must name ") + r.needs);
                }
            return true;
        });
}
