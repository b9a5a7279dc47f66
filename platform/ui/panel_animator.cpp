/*
 * Runs a panel through Hidden, Showing, Visible and Hiding, driving its scale, position and
 * CanvasGroup from the authored animations. Show and Hide set the state and first values, notify,
 * then either finish at once or hand the panel to the PanelManager, which moves it on through
 * Advance until that returns false. Animated values are relative to a "home" scale and position,
 * captured while the panel rests and put back once it is hidden. Listeners may call back into the
 * panel, so the state is set before each notification.
 */
#include "platform/ui/panel_animator.h"

#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/time/reduced_motion.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/panel_manager.h"
#include "platform/ui/rect_transform.h"

#include <algorithm>

namespace engine {
namespace {
// Frame times add up in float: an animation of 0.3 s ends in the frame that reaches it.
constexpr float END_TOLERANCE = 1e-4f;

// Does not clamp k: an ease that overshoots to 1.1 takes 0.8 to 1 as far as 1.02.
glm::vec2 Lerp(glm::vec2 a, glm::vec2 b, float k) { return a + (b - a) * k; }
} // namespace

// Fields not set here keep the struct's defaults, so the scale ends at 1 and the alpha at 1.
PanelAnimation PanelAnimation::DefaultIn() {
    PanelAnimation a;
    a.scale = true;
    a.scaleFrom = {0.8f, 0.8f};
    a.fade = true;
    a.alphaFrom = 0;
    return a;
}

PanelAnimation PanelAnimation::DefaultOut() {
    PanelAnimation a;
    a.scale = true;
    a.scaleTo = {0.8f, 0.8f};
    a.fade = true;
    a.alphaTo = 0;
    return a;
}

void PanelAnimation::Describe(StructBuilder<PanelAnimation>& b) {
    b.Field("duration", &PanelAnimation::duration, FieldRange::Between(0, 60))
        .Field("delay", &PanelAnimation::delay, FieldRange::Between(0, 60))
        .Field("ease", &PanelAnimation::ease)
        .Field("scale", &PanelAnimation::scale)
        .Field("scaleFrom", &PanelAnimation::scaleFrom)
        .Field("scaleTo", &PanelAnimation::scaleTo)
        .Field("fade", &PanelAnimation::fade)
        .Field("alphaFrom", &PanelAnimation::alphaFrom, FieldRange::Between(0, 1))
        .Field("alphaTo", &PanelAnimation::alphaTo, FieldRange::Between(0, 1))
        .Field("move", &PanelAnimation::move)
        .Field("moveFrom", &PanelAnimation::moveFrom)
        .Field("moveTo", &PanelAnimation::moveTo);
}

// Until stateSet_ is true, state_ holds only its initial value, so the answer comes from the
// object: active and not startHidden means Visible.
PanelAnimator::State PanelAnimator::GetState() const {
    if (stateSet_) return state_;
    const GameObject* go = GetGameObject();
    return go && go->ActiveInHierarchy() && !startHidden ? State::Visible : State::Hidden;
}

bool PanelAnimator::IsVisible() const {
    const State s = GetState();
    return s == State::Showing || s == State::Visible;
}

CanvasGroup& PanelAnimator::Group() {
    auto* group = GetComponent<CanvasGroup>();
    return group ? *group : *GetGameObject()->AddComponent<CanvasGroup>();
}

void PanelAnimator::SetPresses(bool allowed) {
    CanvasGroup& group = Group();
    group.blocksRaycasts = allowed;
    group.interactable = allowed;
}

void PanelAnimator::Awake() {
    // Made now rather than at the first Show: a Show from a press runs inside the frame's input
    // step, where a new system must not join the world's list.
    PanelManager::Of(*GetGameObject()->GetWorld());
    Group();
    // A Show or Hide that came before Awake has already chosen the state; applying startHidden now
    // would overwrite it.
    if (stateSet_) return;
    stateSet_ = true;
    if (startHidden) {
        state_ = State::Hidden;
        Group().alpha = 0;
        SetPresses(false);
        if (disableObjectWhenHidden) GetGameObject()->SetActive(false);
    } else {
        state_ = State::Visible;
    }
}

// Call only while the panel is at rest. In mid-animation it would take a half-scaled size as home,
// and each later run would build on that.
void PanelAnimator::CaptureHome() {
    homeScale_ = GetTransform()->LocalScale();
    if (auto* rt = GetComponent<RectTransform>()) homePosition_ = rt->AnchoredPosition();
    hasHome_ = true;
}

// Checks both animations, because the in-animation may have left an offset that the out-animation
// doesn't touch. A channel neither one uses is left alone, keeping values set by other code.
void PanelAnimator::RestoreHome() {
    if (!hasHome_) return;
    if (outAnimation.scale || inAnimation.scale) GetTransform()->SetLocalScale(homeScale_);
    if (outAnimation.move || inAnimation.move)
        if (auto* rt = GetComponent<RectTransform>()) rt->SetAnchoredPosition(homePosition_);
}

void PanelAnimator::Apply(const PanelAnimation& a, float t) {
    if (ReducedMotion::On()) {
        ApplyStill(a, t);
        return;
    }
    const float k = Evaluate(a.ease, t);
    // The factor multiplies home rather than replacing it: a panel of scale 2 starting from 0.8
    // stands at 1.6. The z scale is kept.
    if (a.scale) GetTransform()->SetLocalScale(homeScale_ * glm::vec3(Lerp(a.scaleFrom, a.scaleTo, k), 1.0f));
    if (a.fade) Group().alpha = a.alphaFrom + (a.alphaTo - a.alphaFrom) * k;
    if (a.move)
        if (auto* rt = GetComponent<RectTransform>())
            rt->SetAnchoredPosition(homePosition_ + Lerp(a.moveFrom, a.moveTo, k));
}

void PanelAnimator::ApplyStill(const PanelAnimation& a, float t) {
    // At rest where a panel is seen whole: where the in-animation ends, where the out-animation
    // starts. The fade runs without its ease, which may overshoot.
    const bool in = &a == &inAnimation;
    if (a.scale) GetTransform()->SetLocalScale(homeScale_ * glm::vec3(in ? a.scaleTo : a.scaleFrom, 1.0f));
    if (a.move)
        if (auto* rt = GetComponent<RectTransform>())
            rt->SetAnchoredPosition(homePosition_ + (in ? a.moveTo : a.moveFrom));
    if (a.fade)
        Group().alpha = a.alphaFrom + (a.alphaTo - a.alphaFrom) * t;
    else if (a.scale || a.move)
        Group().alpha = in ? t : 1.0f - t; // a fade stands in for the motion
}

void PanelAnimator::Show(bool instant) {
    if (!IsLive(this) || GetGameObject()->GetWorld() == nullptr) return;
    const State s = GetState();
    if (s == State::Showing || s == State::Visible) return;
    PanelManager& manager = PanelManager::Of(*GetGameObject()->GetWorld());
    // A panel caught while hiding is partway through its motion, so the home captured earlier
    // stays in use. From Hidden it is at rest, and home is read afresh.
    if (s == State::Hiding)
        manager.Stop(this);
    else
        CaptureHome();
    // Set before SetActive, so an Awake that runs after this point leaves the new state alone.
    stateSet_ = true;
    state_ = State::Showing;
    elapsed_ = 0;
    GetGameObject()->SetActive(true);
    SetPresses(true);
    // Hiding left the alpha at 0; an in-animation without a fade would otherwise play unseen.
    // Apply then sets the first alpha if there is a fade.
    Group().alpha = 1;
    Apply(inAnimation, 0);
    if (useBackground) manager.ShowBackground(this, instant);
    onInAnimationStart.Invoke();
    // A listener may have turned the panel around already.
    if (state_ != State::Showing) return;
    if (instant || inAnimation.Length() <= 0)
        Finish();
    else
        manager.Run(this);
}

void PanelAnimator::Hide(bool instant) {
    if (!IsLive(this) || GetGameObject()->GetWorld() == nullptr) return;
    const State s = GetState();
    if (s == State::Hidden || s == State::Hiding) return;
    PanelManager& manager = PanelManager::Of(*GetGameObject()->GetWorld());
    if (s == State::Showing) manager.Stop(this);
    // After a Show home is already known, and the transform may hold animated values. Only a panel
    // that began visible needs it captured here.
    if (!hasHome_) CaptureHome();
    stateSet_ = true;
    state_ = State::Hiding;
    elapsed_ = 0;
    SetPresses(false);
    Apply(outAnimation, 0);
    if (useBackground) manager.HideBackground(this, instant);
    onOutAnimationStart.Invoke();
    // A listener that called Show has taken the panel over; going on would finish or queue that
    // new animation from here.
    if (state_ != State::Hiding) return;
    if (instant || outAnimation.Length() <= 0)
        Finish();
    else
        manager.Run(this);
}

void PanelAnimator::Toggle() {
    if (IsVisible())
        Hide(false);
    else
        Show(false);
}

bool PanelAnimator::Advance(float dt) {
    if (!IsAnimating()) return false;
    elapsed_ += dt;
    const PanelAnimation& a = Current();
    // Tested on delay plus duration, and Finish applies the exact end values, so the last frame's
    // overshoot in time doesn't show.
    if (elapsed_ + END_TOLERANCE >= a.Length()) {
        Finish();
        return false;
    }
    // The clamp holds the first values through the delay. With delay 0.1 and duration 0.3, an
    // elapsed 0.05 gives 0 and 0.25 gives 0.5. The test on duration avoids dividing by zero.
    const float t = a.duration > 0 ? std::clamp((elapsed_ - a.delay) / a.duration, 0.0f, 1.0f) : 1.0f;
    Apply(a, t);
    return true;
}

void PanelAnimator::Finish() {
    if (state_ == State::Showing) {
        Apply(inAnimation, 1);
        state_ = State::Visible;
        onInAnimationFinish.Invoke();
    } else if (state_ == State::Hiding) {
        // Must come before hasHome_ is cleared, since RestoreHome does nothing without a home.
        // Clearing it makes the next Show or Hide capture the panel's place anew.
        RestoreHome();
        hasHome_ = false;
        state_ = State::Hidden;
        Group().alpha = 0;
        if (disableObjectWhenHidden) GetGameObject()->SetActive(false);
        // Notified last, when the panel is fully hidden, so a listener may call Show straight
        // away.
        onOutAnimationFinish.Invoke();
    }
}

void PanelAnimator::OnDestroy() {
    World* world = GetGameObject()->GetWorld();
    if (world == nullptr) return;
    // Uses Find rather than Of, so that destroying a panel doesn't make a manager. Stopping the
    // panel and dropping its background at once keeps the manager from working with a destroyed
    // panel.
    if (PanelManager* manager = PanelManager::Find(*world)) {
        manager->Stop(this);
        manager->HideBackground(this, true);
    }
}

// Show and Hide are overloaded, so the casts pick the versions without arguments, which run
// animated.
SNAPFIT_REGISTER(PanelAnimator, void) {
    t.Field("inAnimation", &PanelAnimator::inAnimation)
        .Field("outAnimation", &PanelAnimator::outAnimation)
        .Field("startHidden", &PanelAnimator::startHidden)
        .Field("disableObjectWhenHidden", &PanelAnimator::disableObjectWhenHidden)
        .Field("useBackground", &PanelAnimator::useBackground)
        .Field("onInAnimationStart", &PanelAnimator::onInAnimationStart)
        .Field("onInAnimationFinish", &PanelAnimator::onInAnimationFinish)
        .Field("onOutAnimationStart", &PanelAnimator::onOutAnimationStart)
        .Field("onOutAnimationFinish", &PanelAnimator::onOutAnimationFinish)
        .Method("Show", static_cast<void (PanelAnimator::*)()>(&PanelAnimator::Show))
        .Method("Hide", static_cast<void (PanelAnimator::*)()>(&PanelAnimator::Hide))
        .Method("Toggle", &PanelAnimator::Toggle);
}

} // namespace engine
