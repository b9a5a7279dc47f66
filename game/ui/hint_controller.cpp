#include "game/ui/hint_controller.h"

#include "game/flow/game_controller.h"
#include "game/flow/game_manager.h"
#include "game/play/input_controller.h"
#include "game/play/item_object_info.h"
#include "game/ui/item_info_ui.h"
#include "game/ui/ui_main_manager.h"
#include "platform/camera/camera.h"
#include "platform/input/touch.h"
#include "platform/object/reflect.h"
#include "platform/physics/box_collider.h"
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

using Orvel::Core::Runtime::EventManager::EventManager;
using MatchDelegate = EventManager::EventDelegate<MatchSuccessEvent>;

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
        if (c.get() != object.GetTransform() && !dynamic_cast<const engine::MeshRenderer*>(c.get()))
            return false;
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
    engine::Touch& touch = engine::Touch::Get();
    touch.onFingerDown.AddListener(this, &HintController::OnFingerDown);
    touch.onFingerUpdate.AddListener(this, &HintController::OnFingerUpdate);
    touch.onFingerUp.AddListener(this, &HintController::OnFingerUp);
    EventManager::Instance()->AddListener(MatchDelegate::Bind<&HintController::OnMatch>(this));
    mask->SetColor(maskColor);
    mask->Close();
    ghost->SetActive(false);
}

void HintController::OnDestroy() {
    EventManager::Instance()->RemoveListener(MatchDelegate::Bind<&HintController::OnMatch>(this));
    // The touch layer may already be gone with its world.
    if (engine::Touch* touch = engine::Touch::Find(*GetGameObject()->GetWorld())) {
        touch->onFingerDown.RemoveListener(this, &HintController::OnFingerDown);
        touch->onFingerUpdate.RemoveListener(this, &HintController::OnFingerUpdate);
        touch->onFingerUp.RemoveListener(this, &HintController::OnFingerUp);
    }
    if (hand) hand->EndGuided();
}

void HintController::OnFingerDown(const engine::Finger&) { touched_ = true; }
void HintController::OnFingerUpdate(const engine::Finger&) { touched_ = true; }
void HintController::OnFingerUp(const engine::Finger&) { touched_ = true; }

void HintController::OnMatch(const MatchSuccessEvent& e) {
    if (e.IsSuccess) placed_ = true;
}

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
    int place = 0;
    for (engine::Transform* child : list->content->GetTransform()->Children()) {
        ItemInfoUI* c = child->GetGameObject()->IsDestroyed()
                            ? nullptr
                            : child->GetGameObject()->GetComponent<ItemInfoUI>();
        if (!c) continue;
        // The guide shows its own card or none; a hint the first card that can be pressed.
        if (guide ? place++ == guideCard : Pressable(*c)) {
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
    hand->BeginGuided();
    HintShownEvent shown;
    shown.card = card->Id;
    shown.slot = slot->type;
    shown.guide = guide;
    EventManager::Instance()->Raise(shown);
    // A listener may have changed the game; the next Update looks again.
    if (card_ && slot_) Enter(Phase::Press);
}

void HintController::Hide() {
    if (phase_ == Phase::Off) return;
    phase_ = Phase::Off;
    idle_ = 0;
    mask->Close();
    holeShaped_ = false;
    if (hand) hand->EndGuided();
    ClearGhost();
    card_ = nullptr;
    slot_ = nullptr;
    EventManager::Instance()->Raise(HintHiddenEvent());
}

float HintController::CanvasScale() const {
    const engine::Canvas* canvas = mask->GetCanvas();
    const float scale = canvas ? canvas->ScaleFactor() : 1.0f;
    return scale > 0 ? scale : 1.0f;
}

engine::Rect HintController::SlotScreenRect(const ItemObjectInfo& slot, float cardPixels) {
    const engine::Camera* camera = engine::Camera::Main();
    const engine::Transform* t = slot.GetTransform();
    if (!camera) return {0, 0, 0, 0};
    glm::vec2 lo(1e9f), hi(-1e9f);
    // The corners of a box of `size` around `centre` in a frame, as the camera sees them.
    const auto outline = [&](const glm::mat4& toWorld, glm::vec3 centre, glm::vec3 size) {
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 local =
                centre + size * glm::vec3(corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f,
                                          corner & 4 ? 0.5f : -0.5f);
            const glm::vec2 p(camera->WorldToScreenPoint(glm::vec3(toWorld * glm::vec4(local, 1.0f))));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    };
    // The marker's shapes stand where the piece will: each is its unit shape scaled by its size.
    for (const engine::MeshRenderer* m :
         slot.GetGameObject()->GetComponentsInChildren<engine::MeshRenderer>())
        outline(m->GetTransform()->LocalToWorld(), glm::vec3(0.0f), m->size);
    if (hi.x < lo.x)
        if (const auto* box = slot.GetComponent<engine::BoxCollider>())
            outline(t->LocalToWorld(), box->center, box->size);
    if (hi.x < lo.x) {
        const glm::vec2 p(camera->WorldToScreenPoint(t->Position()));
        return {p.x - cardPixels * 0.5f, p.y - cardPixels * 0.5f, cardPixels, cardPixels};
    }
    return engine::Rect::MinMax(lo, hi);
}

void HintController::ShapeHole(const engine::Rect& pixels, bool blocks) {
    // Only the hole lets presses through while it is over the card; over the slot the mask
    // takes none, so the card stays pressable whatever the hand is doing.
    mask->raycastTarget = blocks;
    const float scale = CanvasScale();
    const float pad = holePadding * scale;
    const engine::Rect grown{pixels.x - pad, pixels.y - pad, pixels.width + 2 * pad, pixels.height + 2 * pad};
    if (holeShaped_ && Near(grown, hole_)) return;
    hole_ = grown;
    holeShaped_ = true;
    engine::RectTransform* h = holeRect.Get();
    h->SetAnchorMin({0.5f, 0.5f});
    h->SetAnchorMax({0.5f, 0.5f});
    h->SetPivot({0.5f, 0.5f});
    h->SetSizeDelta({grown.width / scale, grown.height / scale});
    const glm::vec2 c = grown.Center();
    h->GetTransform()->SetPosition({c.x, c.y, 0});
    mask->Play(h);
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
    const engine::Rect cardRect =
        ScreenRectOf(*card_->GetGameObject()->GetComponent<engine::RectTransform>());
    const engine::Rect slotRect = SlotScreenRect(*slot_, cardRect.width);
    const glm::vec2 from = cardRect.Center();
    const glm::vec2 to(engine::Camera::Main()->WorldToScreenPoint(slot_->GetTransform()->Position()));
    switch (phase) {
    case Phase::Off:
        break;
    case Phase::Press:
        if (guide_) ShapeHole(cardRect, true);
        hand->HandDown(from);
        break;
    case Phase::Carry: {
        if (guide_) ShapeHole(slotRect, false);
        MakeGhost();
        PlaceGhost(from);
        const float speed = handSpeed * (engine::ReducedMotion::On() ? reducedMotionPace : 1.0f);
        carryTime_ = glm::length(to - from) / CanvasScale() / std::max(speed, 1.0f);
        break;
    }
    case Phase::Drop:
        hand->HandUp(to);
        PlaceGhost(to);
        break;
    case Phase::Rest:
        ClearGhost();
        if (guide_) ShapeHole(cardRect, true);
        break;
    }
}

void HintController::Advance(float dt) {
    phaseTime_ += dt;
    const engine::Rect cardRect =
        ScreenRectOf(*card_->GetGameObject()->GetComponent<engine::RectTransform>());
    const glm::vec2 from = cardRect.Center();
    const glm::vec2 to(engine::Camera::Main()->WorldToScreenPoint(slot_->GetTransform()->Position()));
    switch (phase_) {
    case Phase::Off:
        break;
    case Phase::Press:
        // The layout may change under the hint (a turned screen): the hole keeps to the card.
        if (guide_) ShapeHole(cardRect, true);
        if (phaseTime_ >= pressTime) Enter(Phase::Carry);
        break;
    case Phase::Carry: {
        if (guide_) ShapeHole(SlotScreenRect(*slot_, cardRect.width), false);
        const float s = carryTime_ > 0 ? std::min(1.0f, phaseTime_ / carryTime_) : 1.0f;
        // Eased at both ends, as a hand lifts a piece and sets it down.
        const glm::vec2 at = from + (to - from) * (s * s * (3.0f - 2.0f * s));
        hand->UpdateHandPos(at);
        PlaceGhost(at);
        if (s >= 1.0f) Enter(Phase::Drop);
        break;
    }
    case Phase::Drop:
        if (guide_) ShapeHole(SlotScreenRect(*slot_, cardRect.width), false);
        if (phaseTime_ >= dropTime) Enter(Phase::Rest);
        break;
    case Phase::Rest:
        if (guide_) ShapeHole(cardRect, true);
        // The hand hides on its own after its release; the next press waits for that.
        if (phaseTime_ >= std::max(0.0f, hand->ReleaseTime() - dropTime) + restTime) Enter(Phase::Press);
        break;
    }
}

SNAPFIT_REGISTER(HintController, void) {
    using engine::FieldRange;
    t.Field("mask", &HintController::mask)
        .Field("holeRect", &HintController::holeRect)
        .Field("hand", &HintController::hand)
        .Field("ghost", &HintController::ghost)
        .Field("maskColor", &HintController::maskColor)
        .Field("guideDelay", &HintController::guideDelay, FieldRange::Between(0, 60))
        .Field("idleTime", &HintController::idleTime, FieldRange::Between(0.5, 600))
        .Field("guideCard", &HintController::guideCard, FieldRange::Between(0, 3))
        .Field("handSpeed", &HintController::handSpeed, FieldRange::Between(50, 10000))
        .Field("reducedMotionPace", &HintController::reducedMotionPace, FieldRange::Between(0.1, 1))
        .Field("pressTime", &HintController::pressTime, FieldRange::Between(0.1, 10))
        .Field("dropTime", &HintController::dropTime, FieldRange::Between(0, 10))
        .Field("restTime", &HintController::restTime, FieldRange::Between(0, 60))
        .Field("holePadding", &HintController::holePadding, FieldRange::Between(0, 500))
        .CheckInFile([](const HintController& h, engine::LoadContext& ctx) {
            // Each is used without a test at play: a scene lacking one is refused at load.
            const std::pair<const char*, bool> required[] = {
                {"mask", h.mask.Get() != nullptr},
                {"holeRect", h.holeRect.Get() != nullptr},
                {"hand", h.hand.Get() != nullptr},
                {"ghost", h.ghost.Get() != nullptr},
            };
            for (const auto& [field, set] : required)
                if (!set) {
                    engine::LoadContext::Scope scope(ctx, field);
                    return ctx.Fail("must name an object of this file");
                }
            const engine::GameObject* root = h.ghost.Get();
            if (root->GetTransform()->Parent() || !root->GetComponent<engine::DrawOver>()) {
                engine::LoadContext::Scope scope(ctx, "ghost");
                return ctx.Fail(
                    "must name a root object with a DrawOver, so the ghost is drawn over the cards");
            }
            return true;
        });
}
