/*
 * Moves and animates a hand picture that is driven by touches, by a guiding hint or by the idle
 * pointer. Start subscribes to the touch layer and applies the static settings, and OnDestroy
 * unsubscribes. The finger handlers pass screen points to HandDown, UpdateHandPos and HandUp,
 * which a hint calls directly; these place the hand and start the routines that change its pose.
 * The flags isHolding and guided_ keep Update from moving the hand meanwhile. The capture frame's
 * outline is separate and runs from the debug view.
 */
#include "game/ui/hand_controller.h"

#include "core/utils/wait_utils.h"
#include "game/ui/drawing.h"
#include "platform/camera/camera.h"
#include "platform/debug/debug_view.h"
#include "platform/input/touch.h"
#include "platform/object/reflect.h"
#include "platform/time/screen.h"

#include <glm/gtc/quaternion.hpp>

using Orvel::Core::Runtime::Utils::WaitUtils;

void HandController::Start() {
    // The touch layer of this overlay's own world, the one OnDestroy leaves.
    engine::Touch& touch = engine::Touch::Of(*GetGameObject()->GetWorld());
    touch.onFingerDown.AddListener(this, &HandController::OnFingerDown);
    touch.onFingerUp.AddListener(this, &HandController::OnFingerUp);
    touch.onFingerUpdate.AddListener(this, &HandController::OnFingerUpdate);
    rectTrans = GetComponent<engine::RectTransform>();
    canvas = GetComponent<engine::Canvas>();
    handTrans->GetGameObject()->SetActive(isHandFollowMouse);
    handShadow->SetEnabled(isHandShadow);
    handImg->GetTransform()->SetLocalRotation(glm::angleAxis(glm::radians(handRotation), glm::vec3(0, 0, 1)));
    // A second overlay in the process finds the index already counted from 0.
    SetHandType(indexFromZero_ ? handTypeIndex_ + 1 : handTypeIndex_);
}

HandController::Settings HandController::CurrentSettings() {
    // The hand type is always given counted from 1, the form ApplySettings takes. With three
    // looks, SetHandType(3) stores index 2, and 3 is reported here.
    return {.isShowHand = isShowHand,
            .isHandShadow = isHandShadow,
            .isHandFollowMouse = isHandFollowMouse,
            .handOffset = handOffset,
            .handRotation = handRotation,
            .isFrame16x9 = isFrame16x9,
            .frameSize = frameSize,
            .handType = indexFromZero_ ? handTypeIndex_ + 1 : handTypeIndex_};
}

void HandController::ApplySettings(const Settings& settings) {
    isShowHand = settings.isShowHand;
    isHandShadow = settings.isHandShadow;
    isHandFollowMouse = settings.isHandFollowMouse;
    handOffset = settings.handOffset;
    handRotation = settings.handRotation;
    isFrame16x9 = settings.isFrame16x9;
    frameSize = settings.frameSize;
    // The setter also clears indexFromZero_. With the flag left on, the next Start would add 1 to
    // a number that already counts from 1.
    SetHandTypeIndex(settings.handType);
}

void HandController::OnDestroy() {
    // The touch layer may already be gone with its world.
    if (engine::Touch* touch = engine::Touch::Find(*GetGameObject()->GetWorld())) {
        touch->onFingerDown.RemoveListener(this, &HandController::OnFingerDown);
        touch->onFingerUp.RemoveListener(this, &HandController::OnFingerUp);
        touch->onFingerUpdate.RemoveListener(this, &HandController::OnFingerUpdate);
    }
}

void HandController::SetHandType(int handType) {
    const int count = static_cast<int>(fingerUpSprites.size());
    // With 3 looks, type 3 gives 2 % 3 = 2 and type 4 gives 3 % 3 = 0. Types below 1 are caught
    // first because % keeps a negative sign. The division relies on CheckHandSprites refusing an
    // empty list.
    handTypeIndex_ = handType < 1 ? 0 : (handType - 1) % count;
    indexFromZero_ = true;
    engine::Sprite* sprite = fingerDownSprites[static_cast<size_t>(handTypeIndex_)];
    handImg->SetSprite(sprite);
    engine::RectTransform* picture = handImg->GetRectTransform();
    // The sprite's pivot is divided by its size because the rectangle takes a fraction: 32 in a
    // width of 128 gives 0.25. With the position at zero, that point of the picture sits on its
    // anchor. The pose routines swap sprites without setting the pivot again.
    picture->SetPivot({sprite->pivot.x / sprite->rect.width, sprite->pivot.y / sprite->rect.height});
    picture->SetAnchoredPosition({0, 0});
}

void HandController::SetHandFollowMouse(bool follow) {
    isHandFollowMouse = follow;
    handTrans->GetGameObject()->SetActive(follow);
}

void HandController::SetHandShadow(bool isShadow) {
    isHandShadow = isShadow;
    handShadow->SetEnabled(isShadow);
}

void HandController::SetHandRotation(int rotation) {
    // Turns this overlay's picture at once; the handRotation setting, which Start reads, keeps its
    // value.
    handImg->GetTransform()->SetLocalRotation(
        glm::angleAxis(glm::radians(static_cast<float>(rotation)), glm::vec3(0, 0, 1)));
}

bool HandController::ToLocal(glm::vec2 screenPoint, glm::vec2& local) const {
    return rectTrans->ScreenPointToLocalPoint(screenPoint, nullptr, local);
}

void HandController::HandDown(glm::vec2 screenPoint) {
    if (!isShowHand && !guided_) return;
    // Set before the conversion can fail, so Update leaves the hand alone for the whole press even
    // if the point cannot be placed.
    isHolding = true;
    glm::vec2 local;
    if (!ToLocal(screenPoint, local)) return;
    handTrans->GetGameObject()->SetActive(true);
    handTrans->SetAnchoredPosition(local + handOffset);
    engine::RoutineHandle press = StartCoroutine(CoHandDown());
    // Kept while guided, so EndGuided can stop it.
    if (guided_) guidedDown_ = press;
}

void HandController::UpdateHandPos(glm::vec2 screenPoint) {
    glm::vec2 local;
    if ((isShowHand || guided_) && ToLocal(screenPoint, local))
        handTrans->SetAnchoredPosition(local + handOffset);
}

void HandController::HandUp(glm::vec2 screenPoint) {
    if (!isShowHand && !guided_) return;
    // From here Update may follow the pointer again, even while the release routine is still
    // running.
    isHolding = false;
    glm::vec2 local;
    if (!ToLocal(screenPoint, local)) return;
    handTrans->SetAnchoredPosition(local + handOffset);
    engine::RoutineHandle release = StartCoroutine(CoHandUp());
    if (guided_) guidedUp_ = release;
}

void HandController::BeginGuided() { guided_ = true; }

void HandController::EndGuided() {
    // OnFingerDown calls this on each touch it handles, so a hand that is not guided must keep its
    // isHolding and its visibility.
    if (!guided_) return;
    guided_ = false;
    isHolding = false;
    // A guide's presses come seconds apart, longer than a press's routine runs: these are all.
    for (engine::RoutineHandle* h : {&guidedDown_, &guidedUp_}) {
        if (*h) h->Stop();
        *h = {};
    }
    // The hand stays visible only with both settings on, the same two that Update needs to move
    // it.
    handTrans->GetGameObject()->SetActive(isHandFollowMouse && isShowHand);
}

// The sum of the two waits in CoHandUp, 0.3 s with the default tapTime of 0.2; a change to that
// routine's waits must be made here too.
float HandController::ReleaseTime() const { return WaitUtils::Wait0p1Sec.Seconds() + tapTime; }

void HandController::Update() {
    if (isHolding || guided_ || !isShowHand || !isHandFollowMouse) return;
    const glm::vec2 pointer = engine::Touch::Get().PointerPosition();
    // The pointer is turned into a fraction of the camera's view and then into canvas pixels, so
    // the two may differ in size: a viewport x of 0.5 on a canvas 1080 wide gives 540.
    const glm::vec3 viewport = engine::Camera::Main()->ScreenToViewportPoint(glm::vec3(pointer, 0.0f));
    const engine::Rect pixels = canvas->PixelRect();
    glm::vec2 local;
    if (ToLocal({viewport.x * pixels.width, viewport.y * pixels.height}, local))
        handTrans->SetAnchoredPosition(local + handOffset);
}

engine::Routine HandController::CoHandDown() {
    // The lifted pose comes first so that the press is seen as a movement, even when the picture
    // already shows the pressing sprite, as it does after SetHandType.
    handImg->SetSprite(fingerUpSprites[static_cast<size_t>(handTypeIndex_)]);
    co_yield WaitUtils::Wait0p1Sec;
    handImg->SetSprite(fingerDownSprites[static_cast<size_t>(handTypeIndex_)]);
    // The effect is placed after the wait, so it appears where the hand is by then if the finger
    // has moved in that 0.1 s.
    clickEff->GetTransform()->SetPosition(handTrans->GetTransform()->Position());
    clickEff->Play(true);
    co_yield engine::WaitForSeconds(tapTime);
}

engine::Routine HandController::CoHandUp() {
    co_yield WaitUtils::Wait0p1Sec;
    handImg->SetSprite(fingerUpSprites[static_cast<size_t>(handTypeIndex_)]);
    co_yield engine::WaitForSeconds(tapTime);
    // The setting is read after both waits, so a change made during them counts. A hand that
    // follows the pointer stays on screen.
    if (!isHandFollowMouse) handTrans->GetGameObject()->SetActive(false);
}

// Real touches show the hand only when the capture asks for it. Then a finger takes the hand
// from a hint guiding it, so the hint's end leaves the finger's hand alone.
void HandController::OnFingerDown(const engine::Finger& finger) {
    if (!isShowHand) return;
    // This has to come before HandDown: it clears isHolding and may hide the hand, and HandDown
    // then sets both for the finger.
    EndGuided();
    HandDown(finger.screenPosition);
}
void HandController::OnFingerUpdate(const engine::Finger& finger) {
    // UpdateHandPos also accepts a guided hand, so this test is what keeps real touches from
    // dragging a hint's hand while isShowHand is off. OnFingerUp tests it for the same reason.
    if (isShowHand) UpdateHandPos(finger.screenPosition);
}
void HandController::OnFingerUp(const engine::Finger& finger) {
    if (isShowHand) HandUp(finger.screenPosition);
}

engine::Rect HandController::FrameRectFor(int screenWidth, int screenHeight, glm::ivec2 size) {
    // Whole pixels, truncated toward zero, as a frame cut from the picture must be.
    const int unit = size.y != 0 ? screenHeight / size.y : 0;
    // For 9 by 16 on a 1920 by 1080 screen, unit is 1080 / 16 = 67, the width 603 and x = 1317 / 2
    // = 658. For 16 by 9 on 1080 by 1920, the width is 3408 and x is -1164, off the screen. A
    // size.y of 0 gives a width of 0.
    const int width = size.x * unit;
    const int x = (screenWidth - width) / 2;
    return {static_cast<float>(x), 0, static_cast<float>(width), static_cast<float>(screenHeight)};
}

void HandController::CalculateFrameRect() {
    frameRect = FrameRectFor(engine::Screen::Width(), engine::Screen::Height(), frameSize);
}

void HandController::DrawFrameOutline() {
    // Also for a frame wider than the screen: then the edges fall outside it, and nothing of
    // the outline shows, rather than a stale frame.
    if (!isFrame16x9) return;
    // Worked out again on each drawn pass, so the outline follows a change of screen size or of
    // frameSize.
    CalculateFrameRect();
    const engine::Color red{1, 0, 0, 1};
    const float left = frameRect.x, right = frameRect.x + frameRect.width;
    const float top = frameRect.y, bottom = frameRect.y + frameRect.height;
    Drawing::DrawLine(glm::vec2(left, top), glm::vec2(left, bottom), red, 10);
    Drawing::DrawLine(glm::vec2(right, bottom), glm::vec2(right, top), red, 10);
}

namespace {

void DrawOutline(HandController& hand) { hand.DrawFrameOutline(); }

// The variable exists so that its initializer registers the drawer during static initialization;
// nothing reads it, hence the attribute.
[[maybe_unused]] const int outlinePass =
    engine::DebugView::AddGizmoDrawer<HandController>("capture frame", DrawOutline);

} // namespace

namespace {

// Each hand look is a lifted and a pressing sprite at the same index of the two lists, and the
// hand type picks an index: the lists must be parallel and hold at least one look.
bool CheckHandSprites(const HandController& hand, engine::LoadContext& ctx) {
    if (hand.fingerUpSprites.empty()) {
        engine::LoadContext::Scope scope(ctx, "fingerUpSprites");
        return ctx.Fail("expected at least one sprite, one for each hand look");
    }
    // SetHandType takes its count from fingerUpSprites but indexes fingerDownSprites with the
    // result, so a shorter second list would be read past its end.
    if (hand.fingerDownSprites.size() != hand.fingerUpSprites.size()) {
        engine::LoadContext::Scope scope(ctx, "fingerDownSprites");
        return ctx.Fail("expected " + std::to_string(hand.fingerUpSprites.size()) +
                        " sprites, one for each of fingerUpSprites, got " +
                        std::to_string(hand.fingerDownSprites.size()));
    }
    return true;
}

} // namespace

SNAPFIT_REGISTER(HandController, void) {
    // rectTrans and canvas are not registered because Start finds them on the object. tapTime is
    // not marked required and starts at 0.2 s.
    t.Field("clickEff", &HandController::clickEff)
        .Required()
        .Field("handTrans", &HandController::handTrans)
        .Required()
        .Field("handImg", &HandController::handImg)
        .Required()
        .Field("handShadow", &HandController::handShadow)
        .Required()
        .Field("fingerUpSprites", &HandController::fingerUpSprites)
        .Required()
        .Field("fingerDownSprites", &HandController::fingerDownSprites)
        .Required()
        .Field("tapTime", &HandController::tapTime)
        .Method("SetHandType", &HandController::SetHandType)
        .Method("SetHandFollowMouse", &HandController::SetHandFollowMouse)
        .Method("SetHandShadow", &HandController::SetHandShadow)
        .Method("SetHandRotation", &HandController::SetHandRotation)
        .Check(CheckHandSprites);
}
