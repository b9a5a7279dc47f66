#pragma once

#include "platform/object/enum_traits.h"

#include <glm/vec3.hpp>
#include <string>
#include <vector>

namespace engine {

class LoadContext;
template <class T>
class StructBuilder;

/// What a track drives on its target transform. Rotations are Euler degrees (z, then x,
/// then y), interpolated angle by angle, so a key pair 0 -> 360 makes a full turn.
enum class AnimatedProperty { Position, Rotation, Scale, Active };

/// A value at a clip time, in seconds from the start of the clip.
struct VectorKey {
    float time = 0;
    glm::vec3 value{0.0f};
    static void Describe(StructBuilder<VectorKey>& b);
};

/// An active flag from a clip time on (no interpolation).
struct FlagKey {
    float time = 0;
    bool active = true;
    static void Describe(StructBuilder<FlagKey>& b);
};

/// One animated property of one object under the animator.
struct AnimationTrack {
    /// A '/'-separated path of child names below the animator's object; empty for the object itself.
    std::string path;
    AnimatedProperty property = AnimatedProperty::Position;
    /// Position, rotation and scale tracks: keys in time order, linear between them, held
    /// before the first and after the last.
    std::vector<VectorKey> keys;
    /// Active tracks: each flag holds from its time to the next one's (the first also before it).
    std::vector<FlagKey> flags;

    glm::vec3 SampleVector(float time) const;
    bool SampleFlag(float time) const;
    static void Describe(StructBuilder<AnimationTrack>& b);
};

/// Calls the method registered under `function` on every component of the animator's
/// object that has one, once each time playback passes `time`.
struct AnimationEvent {
    float time = 0;
    std::string function;
    static void Describe(StructBuilder<AnimationEvent>& b);
};

/// Keyframed tracks and events over a length of time, played once (holding the last pose)
/// or looped.
struct AnimationClip {
    float length = 1; ///< Seconds; more than 0.
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;
    static void Describe(StructBuilder<AnimationClip>& b);
    /// Reports the first problem (time order, times outside the clip, keys of the wrong
    /// kind for the property) at its JSON path and returns false.
    bool Check(LoadContext& ctx) const;
};

} // namespace engine

SNAPFIT_ENUM(engine::AnimatedProperty, {"Position", engine::AnimatedProperty::Position},
             {"Rotation", engine::AnimatedProperty::Rotation}, {"Scale", engine::AnimatedProperty::Scale},
             {"Active", engine::AnimatedProperty::Active});
