/*
 * Plays a controller's states by sampling the current clip onto transforms and sending its events
 * to the animator's object. OnEnable joins the world's animation step, which reaches Advance
 * through AdvanceMember. Advance follows a controller swap, takes a transition, moves the time,
 * writes the pose and then fires events, in that order. Enter resets the playback state and
 * resolves the targets that ApplyPose writes to. Poses and events can run other components' code,
 * so Enter and OnDisable raise serial_, and a changed value tells the running pass to stop.
 */
#include "platform/anim/animator.h"

#include "platform/anim/animate_step.h"
#include "platform/log/log.h"
#include "platform/object/reflect.h"
#include "platform/world/world.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// What a controller names must be there for the animator that plays it: every track's object
// below the animator, a method for every event on the animator's object.
bool CheckNames(const Animator& a, LoadContext& ctx) {
    const AnimatorController* c = a.controller.Get();
    if (c == nullptr) return true;
    LoadContext::Scope scope(ctx, "controller");
    const GameObject* go = a.GetGameObject();
    // The scope above points at the field that holds the controller; this text adds the place
    // inside the controller's own asset, such as /states/0/clip/events/1.
    const std::string where = " of " + c->assetPath + " at /states/";
    for (size_t i = 0; i < c->states.size(); ++i) {
        const AnimationClip& clip = c->states[i].clip;
        for (size_t k = 0; k < clip.tracks.size(); ++k) {
            const std::string& path = clip.tracks[k].path;
            if (!path.empty() && a.GetTransform()->Find(path) == nullptr)
                return ctx.Fail("the track path \"" + path + "\"" + where + std::to_string(i) +
                                "/clip/tracks/" + std::to_string(k) + " names no object below \"" +
                                go->GetName() + "\"");
        }
        for (size_t k = 0; k < clip.events.size(); ++k) {
            const std::string& function = clip.events[k].function;
            bool found = false;
            for (const auto& component : go->Components())
                found = found || component->GetType().FindMethod(function, nullptr) != nullptr;
            if (!found)
                return ctx.Fail("the event \"" + function + "\"" + where + std::to_string(i) +
                                "/clip/events/" + std::to_string(k) +
                                " names no method of a component of \"" + go->GetName() + "\"");
        }
    }
    return true;
}

} // namespace

SNAPFIT_REGISTER(Animator, void) { t.Field("controller", &Animator::controller).CheckInFile(CheckNames); }

void Animator::SetTrigger(const std::string& name) {
    if (const AnimatorController* c = controller.Get(); c && !c->HasTrigger(name))
        WarnOnce("trigger:" + name, "no transition fires on the trigger \"" + name + "\"");
    // A name is stored once however often it is set, so two calls before a transition count as
    // one. A name unknown to the controller is stored as well, after the warning.
    if (!IsTriggerSet(name)) triggers_.push_back(name);
}

void Animator::ResetTrigger(const std::string& name) { std::erase(triggers_, name); }

bool Animator::IsTriggerSet(std::string_view name) const {
    return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

const std::string& Animator::CurrentStateName() const {
    // Returned by reference, so the empty name has to outlive the call.
    static const std::string none;
    const AnimatorController* c = playing_.Get();
    if (c == nullptr || state_ < 0 || state_ >= static_cast<int>(c->states.size())) return none;
    return c->states[static_cast<size_t>(state_)].name;
}

float Animator::NormalizedTime() const {
    const AnimatorController* c = playing_.Get();
    if (c == nullptr || state_ < 0 || state_ >= static_cast<int>(c->states.size())) return 0;
    const AnimationClip& clip = c->states[static_cast<size_t>(state_)].clip;
    if (!(clip.length > 0)) return 0;
    // Three completed passes of a 2 s loop plus 0.5 s give 3.25. An ended one-shot has no passes
    // and its time equals the length, which gives 1.
    return static_cast<float>(passes_) + time_ / clip.length;
}

void Animator::OnEnable() {
    if (World* world = GetGameObject()->GetWorld())
        AnimateStep::Of(*world).Add(AnimateStep::Stage::Animators, *this, &AdvanceMember);
    playing_ = controller.Get();
    Enter(playing_ ? playing_->DefaultStateIndex() : -1);
}

void Animator::OnDisable() {
    // Lets a pass that is running now notice the disable, even if the animator is enabled again
    // before control returns to it.
    ++serial_;
    // Find is used here, not Of, so that leaving never creates a step.
    if (World* world = GetGameObject()->GetWorld())
        if (AnimateStep* step = AnimateStep::Find(*world)) step->Remove(AnimateStep::Stage::Animators, *this);
}

// The step stores a plain function pointer; the cast holds because OnEnable registers this
// function together with an Animator.
void Animator::AdvanceMember(Component& self, float dt) { static_cast<Animator&>(self).Advance(dt); }

void Animator::Enter(int stateIndex) {
    ++serial_;
    state_ = stateIndex;
    time_ = 0;
    passes_ = 0;
    ended_ = false;
    targets_.clear();
    const AnimatorController* c = playing_.Get();
    if (c == nullptr || stateIndex < 0 || stateIndex >= static_cast<int>(c->states.size())) {
        // A state of -1 makes Advance return early and the state queries report nothing.
        state_ = -1;
        return;
    }
    // Resolved once per entry: a track whose object goes away later just stops writing.
    for (const AnimationTrack& track : c->states[static_cast<size_t>(stateIndex)].clip.tracks) {
        Transform* target = track.path.empty() ? GetTransform() : GetTransform()->Find(track.path);
        if (target == nullptr)
            WarnOnce("path:" + track.path, "no object at the track path \"" + track.path + "\"");
        // A missing object still takes a slot, so targets_[i] keeps belonging to tracks[i].
        targets_.emplace_back(target);
    }
}

// The first transition in list order that fits the current state and has its trigger set wins. One
// that leads back to the current state restarts it at time 0.
bool Animator::TakeTransition() {
    const AnimatorController& c = *playing_.Get();
    const std::string& current = CurrentStateName();
    for (const AnimatorTransition& t : c.transitions) {
        if (t.from != AnimatorTransition::ANY_STATE && t.from != current) continue;
        auto trigger = std::find(triggers_.begin(), triggers_.end(), t.trigger);
        if (trigger == triggers_.end()) continue;
        const int to = c.FindState(t.to);
        // The trigger is not used up here, so a later transition in the list can still take it.
        if (to < 0) continue;
        triggers_.erase(trigger);
        Enter(to);
        return true;
    }
    return false;
}

void Animator::Advance(float dt) {
    if (controller.Get() != playing_.Get()) {
        // The controller was swapped or has gone: start over in the new one's default state.
        playing_ = controller.Get();
        Enter(playing_ ? playing_->DefaultStateIndex() : -1);
    }
    if (state_ < 0) return;
    TakeTransition();
    // Held for the call: an event's receiver may swap the controller or let its owner drop it.
    const auto keepController = playing_->shared_from_this();
    const AnimatorState& state = playing_->states[static_cast<size_t>(state_)];
    const AnimationClip& clip = state.clip;
    // This comes after TakeTransition, so a trigger can still lead out of an ended clip. Until
    // then no pose is written, and the object keeps the last one unless other code moves it.
    if (ended_ || !(clip.length > 0)) return;

    const float from = time_;
    // For a looping 1 s clip at time 0.5, a frame of 0.9 s at speed 2 gives 2.3: two wraps, with
    // 0.3 left over.
    float to = from + dt * state.speed;
    int wraps = 0;
    if (to >= clip.length) {
        if (clip.loop) {
            // In double and bounded, so an absurd frame over a tiny clip cannot overflow.
            wraps = static_cast<int>(std::min(std::floor(static_cast<double>(to) / clip.length), 1e6));
            to -= static_cast<float>(wraps) * clip.length;
            // Rounding can leave the remainder a hair outside [0, length).
            if (to < 0) to = 0;
            if (to >= clip.length) {
                to = 0;
                ++wraps;
            }
        } else {
            to = clip.length;
            ended_ = true;
        }
    }
    // Stored before the pose and the events, so their receivers read the new time and a state
    // entered from inside them is not overwritten afterwards.
    time_ = to;
    passes_ += wraps;

    // Read after TakeTransition, whose own Enter would otherwise look like an interruption.
    const unsigned serial = serial_;
    ApplyPose(clip, to);
    if (serial_ != serial || clip.events.empty()) return;
    if (wraps == 0) {
        // When a one-shot ends in this frame, ended_ is true and lets an event exactly at the
        // length fire.
        FireEvents(clip, from, to, ended_);
        return;
    }
    // In the example of two wraps this covers 0.5 to the end, the loop runs one whole pass, and
    // the last call covers 0 up to 0.3. If the remainder is 0, that last range is empty and events
    // at time 0 fire in the next frame.
    if (!FireEvents(clip, from, clip.length, true)) return;
    for (int pass = 1; pass < wraps; ++pass)
        if (!FireEvents(clip, 0, clip.length, true)) return;
    FireEvents(clip, 0, to, false);
}

void Animator::ApplyPose(const AnimationClip& clip, float time) {
    // Switching an object may run hooks that disable this animator; the targets are refs, so
    // the remaining writes stay safe, and Advance fires no events after that.
    for (size_t i = 0; i < clip.tracks.size() && i < targets_.size(); ++i) {
        Transform* target = targets_[i].Get();
        if (target == nullptr) continue;
        const AnimationTrack& track = clip.tracks[i];
        switch (track.property) {
        case AnimatedProperty::Position:
            target->SetLocalPosition(track.SampleVector(time));
            break;
        case AnimatedProperty::Rotation:
            target->SetLocalEulerAngles(track.SampleVector(time));
            break;
        case AnimatedProperty::Scale:
            target->SetLocalScale(track.SampleVector(time));
            break;
        case AnimatedProperty::Active:
            target->GetGameObject()->SetActive(track.SampleFlag(time));
            break;
        }
    }
}

bool Animator::FireEvents(const AnimationClip& clip, float from, float to, bool throughEnd) {
    const unsigned serial = serial_;
    for (const AnimationEvent& e : clip.events) {
        // The range leaves out its end so that an event on the border of two frames fires once: at
        // 0.4 it is skipped by 0.2 to 0.4 and fired by 0.4 to 0.6. No later range starts at the
        // clip's length, hence the separate test for it.
        const bool inside =
            (e.time >= from && e.time < to) || (throughEnd && e.time == clip.length && from <= e.time);
        if (!inside) continue;
        if (GetGameObject()->SendMessage(e.function) == 0)
            WarnOnce("event:" + e.function,
                     "no component has the method \"" + e.function + "\" for an animation event");
        // The receiver may have disabled or destroyed this animator, or the object's state
        // may have been entered anew: the rest of this pass is no longer being played.
        if (serial_ != serial || !IsActiveAndEnabled()) return false;
    }
    return true;
}

void Animator::WarnOnce(const std::string& key, const std::string& message) {
    // Keys carry a prefix such as "path:" or "event:", so equal names of different kinds each get
    // their warning. The list is not cleared on a state entry, which keeps a looping or re-entered
    // state from repeating them.
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
    warned_.push_back(key);
    Log::Warning("Animator on \"" + GetGameObject()->GetName() + "\": " + message);
}

} // namespace engine
