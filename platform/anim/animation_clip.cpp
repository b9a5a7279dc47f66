/*
 * Describes clips to the loader field by field, checks a loaded clip for consistency and samples
 * its tracks at a given time. The samplers binary-search the keys and rely on the time order that
 * Check enforces, so a clip that skips Check must have its keys sorted already. Check stops at the
 * first problem and reports it through the LoadContext.
 */
#include "platform/anim/animation_clip.h"

#include "platform/base/file_bytes.h"
#include "platform/object/reflect.h"

#include <algorithm>
#include <glm/common.hpp>

namespace engine {

void VectorKey::Describe(StructBuilder<VectorKey>& b) {
    b.Field("time", &VectorKey::time, FieldRange::NonNegative()).Field("value", &VectorKey::value);
}

void FlagKey::Describe(StructBuilder<FlagKey>& b) {
    b.Field("time", &FlagKey::time, FieldRange::NonNegative()).Field("active", &FlagKey::active);
}

void AnimationTrack::Describe(StructBuilder<AnimationTrack>& b) {
    b.Field("path", &AnimationTrack::path)
        .Field("property", &AnimationTrack::property)
        .Field("keys", &AnimationTrack::keys)
        .Field("flags", &AnimationTrack::flags);
}

void AnimationEvent::Describe(StructBuilder<AnimationEvent>& b) {
    b.Field("time", &AnimationEvent::time, FieldRange::NonNegative())
        .Field("function", &AnimationEvent::function);
}

void AnimationClip::Describe(StructBuilder<AnimationClip>& b) {
    // A loop shorter than a few milliseconds would fire its events hundreds of times a frame.
    b.Field("length", &AnimationClip::length, FieldRange::Between(0.001, 3600))
        .Field("loop", &AnimationClip::loop)
        .Field("tracks", &AnimationClip::tracks)
        .Field("events", &AnimationClip::events);
}

glm::vec3 AnimationTrack::SampleVector(float time) const {
    if (keys.empty()) return glm::vec3(0.0f);
    // The first key after `time`: keys[i - 1].time <= time < keys[i].time, so the span is never empty.
    const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                       [](float t, const VectorKey& k) { return t < k.time; });
    // Times outside the keys take the nearest end's value. Of two keys at the same time the later
    // one wins from that time on, which makes a jump.
    if (next == keys.begin()) return keys.front().value;
    if (next == keys.end()) return keys.back().value;
    const VectorKey& a = *(next - 1);
    const VectorKey& b = *next;
    // Keys of 0 at 1 s and 10 at 3 s, sampled at 1.5 s, mix by 0.5 / 2 = 0.25 and give 2.5.
    return glm::mix(a.value, b.value, (time - a.time) / (b.time - a.time));
}

bool AnimationTrack::SampleFlag(float time) const {
    if (flags.empty()) return true;
    const auto next = std::upper_bound(flags.begin(), flags.end(), time,
                                       [](float t, const FlagKey& k) { return t < k.time; });
    // With off at 0.2 s and on at 0.6 s, both 0.1 s and 0.5 s give off, and 0.6 s itself gives on.
    return next == flags.begin() ? flags.front().active : (next - 1)->active;
}

namespace {

std::string Seconds(float t) { return ShortNumber(t); }

// Takes any type with a `time`, so vector keys, flags and events share it. Equal neighbouring
// times pass, as do times of exactly 0 or `length`; an empty list passes too.
template <class Key>
bool CheckTimes(const std::vector<Key>& keys, float length, const char* what, LoadContext& ctx) {
    LoadContext::Scope listScope(ctx, what);
    for (size_t i = 0; i < keys.size(); ++i) {
        LoadContext::Scope scope(ctx, i);
        if (keys[i].time < 0 || keys[i].time > length)
            return ctx.Fail("time " + Seconds(keys[i].time) + " lies outside the clip (0 to " +
                            Seconds(length) + ")");
        if (i > 0 && keys[i].time < keys[i - 1].time) return ctx.Fail("times must run in order");
    }
    return true;
}

} // namespace

bool AnimationClip::Check(LoadContext& ctx) const {
    // Written as a negation so that a NaN length fails as well.
    if (!(length > 0)) {
        LoadContext::Scope scope(ctx, "length");
        return ctx.Fail("a clip's length must be more than 0");
    }
    for (size_t i = 0; i < tracks.size(); ++i) {
        LoadContext::Scope tracksScope(ctx, "tracks");
        LoadContext::Scope scope(ctx, i);
        const AnimationTrack& t = tracks[i];
        const bool active = t.property == AnimatedProperty::Active;
        if (active && (!t.keys.empty() || t.flags.empty()))
            return ctx.Fail("an Active track needs \"flags\" and no \"keys\"");
        if (!active && (t.keys.empty() || !t.flags.empty()))
            return ctx.Fail("a Position, Rotation or Scale track needs \"keys\" and no \"flags\"");
        // One of the two lists is empty by now, so only the one that fits the property is really
        // checked.
        if (!CheckTimes(t.keys, length, "keys", ctx) || !CheckTimes(t.flags, length, "flags", ctx))
            return false;
    }
    for (size_t i = 0; i < events.size(); ++i) {
        LoadContext::Scope eventsScope(ctx, "events");
        LoadContext::Scope scope(ctx, i);
        if (events[i].function.empty()) return ctx.Fail("an event needs a \"function\"");
    }
    return CheckTimes(events, length, "events", ctx);
}

} // namespace engine
