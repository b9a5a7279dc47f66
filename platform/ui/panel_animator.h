#pragma once

#include "platform/object/component.h"
#include "platform/object/method_binding.h"
#include "platform/tween/tween.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

class CanvasGroup;

/// One authored panel animation (in or out). Each channel that is on runs from its "from" to
/// its "to" value over `duration` seconds after `delay`, with `ease`:
/// - scale multiplies the panel's own scale;
/// - fade sets the alpha of the panel's CanvasGroup (one is added when needed);
/// - move offsets the panel's anchored position, in canvas units.
/// In a file: { "duration": 0.3, "ease": "OutBack", "scale": true, "scaleFrom": [0.8, 0.8] }. The
/// keys a file gives change the animator's default (DefaultIn, DefaultOut), so a fade alone
/// says "scale": false.
struct PanelAnimation {
    float duration = 0.3f;
    float delay = 0;
    Ease ease = Ease::OutQuad;
    bool scale = false;
    glm::vec2 scaleFrom{1, 1};
    glm::vec2 scaleTo{1, 1};
    bool fade = false;
    float alphaFrom = 1;
    float alphaTo = 1;
    bool move = false;
    glm::vec2 moveFrom{0, 0};
    glm::vec2 moveTo{0, 0};

    /// Scale 0.8 to 1 and fade in over 0.3 s.
    static PanelAnimation DefaultIn();
    /// Scale 1 to 0.8 and fade out over 0.3 s.
    static PanelAnimation DefaultOut();
    float Length() const { return delay + duration; }

    static void Describe(StructBuilder<PanelAnimation>& b);
};

/// A UI element shown and hidden with its authored in and out animations.
///
/// - Show: the object is activated, the in-animation starts from its first values, and
///   onInAnimationStart is called at once; onInAnimationFinish follows when it ends. Hide does
///   the same with the out-animation; at its end the panel's scale and place are put back and it
///   is hidden. Instant variants run start and finish together, at once.
/// - Hidden means not drawn and taking no presses: the animator drives the CanvasGroup of its
///   object (adding one) to alpha 0 with presses blocked. The object stays active, so its
///   components run while hidden, unless disableObjectWhenHidden deactivates it. Presses are
///   blocked from the start of Hide and allowed from the start of Show.
/// - IsVisible is true from Show until Hide (during the in-animation too).
/// - Show while shown or showing, and Hide while hidden or hiding, do nothing. Either call
///   during the other's animation cuts that one short, without its finish notification.
/// - A panel authored with startHidden, or authored inactive, starts hidden.
/// - With useBackground, the PanelManager shows one of its background copies behind the panel
///   while it is shown.
///
/// With reduced motion (ReducedMotion) a panel does not move or scale: it stands at its resting
/// place and size and fades in or out over the animation's time (its own fade, or a plain one
/// when the animation only moves or scales).
///
/// Animations advance in the frame's animation step: a Show in frame N has run one frame's time
/// by the end of frame N.
class PanelAnimator : public Component {
    SNAPFIT_OBJECT(PanelAnimator)
public:
    enum class State { Hidden, Showing, Visible, Hiding };

    PanelAnimation inAnimation = PanelAnimation::DefaultIn();
    PanelAnimation outAnimation = PanelAnimation::DefaultOut();
    bool startHidden = false;
    bool disableObjectWhenHidden = false;
    bool useBackground = false;
    BoundEvent<> onInAnimationStart;
    BoundEvent<> onInAnimationFinish;
    BoundEvent<> onOutAnimationStart;
    BoundEvent<> onOutAnimationFinish;

    void Show(bool instant);
    void Hide(bool instant);
    /// Animated; these are the methods data can bind by name ("Show", "Hide", "Toggle").
    void Show() { Show(false); }
    void Hide() { Hide(false); }
    void Toggle();

    bool IsVisible() const;
    State GetState() const;
    bool IsAnimating() const { return state_ == State::Showing || state_ == State::Hiding; }

    void Awake() override;
    void OnDestroy() override;

private:
    friend class PanelManager;
    /// Moves the running animation on by dt; false once it has finished (and notified).
    bool Advance(float dt);
    void Apply(const PanelAnimation& a, float t);
    /// Apply with reduced motion: no move or scaling, a fade in their place.
    void ApplyStill(const PanelAnimation& a, float t);
    void Finish();
    void CaptureHome();
    void RestoreHome();
    CanvasGroup& Group();
    void SetPresses(bool allowed);
    const PanelAnimation& Current() const { return state_ == State::Hiding ? outAnimation : inAnimation; }

    State state_ = State::Hidden;
    /// Before the first Show, Hide or Awake the state comes from the authored data.
    bool stateSet_ = false;
    float elapsed_ = 0;
    glm::vec3 homeScale_{1.0f};
    glm::vec2 homePosition_{0.0f};
    bool hasHome_ = false;
};

} // namespace engine
