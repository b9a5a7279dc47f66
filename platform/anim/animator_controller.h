#pragma once

#include "platform/anim/animation_clip.h"
#include "platform/object/data_asset.h"
#include "platform/object/type_info.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// A state of an animator: a name and the clip it plays.
struct AnimatorState {
    std::string name;
    float speed = 1; ///< Playback rate of the clip; 0 or more.
    AnimationClip clip;
    static void Describe(StructBuilder<AnimatorState>& b);
};

/// Switches to `to` when `trigger` is set while the animator is in `from`, or in any state
/// when `from` is ANY_STATE.
struct AnimatorTransition {
    static constexpr const char* ANY_STATE = "*";
    std::string from;
    std::string to;
    std::string trigger;
    static void Describe(StructBuilder<AnimatorTransition>& b);
};

/// The states, transitions and default state of an animator: a data asset
/// (`{"type": "AnimatorController", ...}`), loaded once and shared by every animator that
/// names it, clones included.
///
///   { "type": "AnimatorController", "defaultState": "Idle",
///     "states": [ { "name": "Idle", "clip": { "length": 1, "loop": true } },
///                 { "name": "Run", "clip": { "length": 1.2,
///                     "tracks": [ { "path": "Light", "property": "Active",
///                                   "flags": [ { "time": 0.4, "active": true } ] } ],
///                     "events": [ { "time": 0.4, "function": "SetActiveLight" } ] } } ],
///     "transitions": [ { "from": "*", "to": "Run", "trigger": "Run" } ] }
class AnimatorController final : public DataAsset {
    SNAPFIT_OBJECT(AnimatorController)
public:
    std::vector<AnimatorState> states;
    /// Checked in the listed order; the first one whose trigger is set and whose `from`
    /// matches wins.
    std::vector<AnimatorTransition> transitions;
    /// The state an animator enters when enabled; empty for the first state.
    std::string defaultState;

    /// Index of the state of that name, or -1.
    int FindState(std::string_view name) const;
    /// Index of the default state, or -1 when there are no states.
    int DefaultStateIndex() const;
    /// True when some transition fires on this trigger.
    bool HasTrigger(std::string_view trigger) const;
    /// Reports the first inconsistency at its JSON path and returns false.
    bool Check(LoadContext& ctx) const;
};

} // namespace engine
