#pragma once

#include "platform/anim/animator_controller.h"
#include "platform/object/component.h"
#include "platform/object/ref.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Plays the states of an AnimatorController on its object and the objects below it.
///
/// - Enabling the animator enters the controller's default state at time 0 (again after each
///   disable); a disabled animator, or one on an inactive object, does not advance.
/// - Each frame, in the animation step (after routines and tweens, before LateUpdate), the
///   animator takes at most one transition whose trigger is set (that trigger is used up and
///   the target state starts at time 0), advances the state's time by the frame time times
///   the state's speed, writes the pose of that time, then fires the events it passed.
/// - An event fires once per pass over its time: a frame that steps over several events, or
///   over several loops, fires each of them once per pass, in time order. A one-shot clip ends
///   at its length (an event at the length fires as it gets there) and holds its last pose.
class Animator final : public Component {
    SNAPFIT_OBJECT(Animator)
public:
    Ref<AnimatorController> controller;

    /// Sets a trigger. It stays set until a transition uses it or ResetTrigger clears it, so a
    /// trigger with no transition out of the current state waits for a state that has one.
    /// Takes effect at the next animation step (this frame's, when set before it).
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(std::string_view name) const;

    /// The state being played; empty before the animator is first enabled or with no controller.
    const std::string& CurrentStateName() const;
    bool IsInState(std::string_view name) const { return !name.empty() && CurrentStateName() == name; }
    /// Seconds into the current pass of the state's clip.
    float StateTime() const { return time_; }
    /// Progress through the clip: 0 to 1 for a one-shot clip (1 once it has ended); for a loop,
    /// the passes completed plus the fraction of the current one.
    float NormalizedTime() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    static void AdvanceMember(Component& self, float dt);
    void Advance(float dt);
    void Enter(int stateIndex);
    bool TakeTransition();
    void ApplyPose(const AnimationClip& clip, float time);
    /// Fires the events in [from, to); with `throughEnd` also those at the clip's length.
    /// False when the animator stopped playing this state from inside an event.
    bool FireEvents(const AnimationClip& clip, float from, float to, bool throughEnd);
    void WarnOnce(const std::string& key, const std::string& message);

    Ref<AnimatorController> playing_; ///< The controller the state belongs to.
    int state_ = -1;
    float time_ = 0;
    int passes_ = 0;
    bool ended_ = false;
    /// Counts state entries and disables, so an event can tell that its pass is over.
    unsigned serial_ = 0;
    std::vector<std::string> triggers_;
    std::vector<Ref<Transform>> targets_; ///< One per track of the current state's clip.
    std::vector<std::string> warned_;
};

} // namespace engine
