#include "platform/audio/audio_source.h"

#include "platform/log/log.h"
#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/time/time.h"

#include <algorithm>
#include <cmath>

namespace engine {

struct AudioSourceFields {
    static auto Clip() { return &AudioSource::clip_; }
    static auto Loop() { return &AudioSource::loop_; }
    static auto Pitch() { return &AudioSource::pitch_; }
};

SNAPFIT_REGISTER(AudioSource, void) {
    t.Field("clip", AudioSourceFields::Clip())
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("loop", AudioSourceFields::Loop())
        .Field("pitch", AudioSourceFields::Pitch())
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop)
        .Check([](const AudioSource& s, LoadContext& ctx) {
            if (s.Pitch() >= 0) return true;
            LoadContext::Scope scope(ctx, "pitch");
            return ctx.Fail("the pitch must be 0 or more");
        });
}

void AudioSource::SetClip(AudioClip* clip) {
    Stop();
    clip_ = clip;
}

void AudioSource::SetLoop(bool loop) {
    Rebase();
    loop_ = loop;
}

void AudioSource::SetPitch(float pitch) {
    Rebase();
    pitch_ = std::max(0.0f, pitch);
}

void AudioSource::Rebase() {
    const double now = Time::Now();
    double played = Played();
    // A loop switched off finishes the pass it is in, so only that pass counts from here.
    if (loop_ && clip_ && clip_->length > 0) played = std::fmod(played, static_cast<double>(clip_->length));
    played_ = played;
    since_ = now;
}

void AudioSource::Play() {
    if (!clip_ || !IsActiveAndEnabled()) {
        if (clip_)
            Log::Warning("AudioSource on \"" + GetGameObject()->GetName() + "\": cannot play while disabled");
        return;
    }
    playing_ = true;
    since_ = Time::Now();
    played_ = 0;
}

void AudioSource::Stop() { playing_ = false; }

double AudioSource::Played() const {
    if (!playing_) return 0;
    return played_ + (Time::Now() - since_) * static_cast<double>(std::max(0.0f, pitch_));
}

bool AudioSource::IsPlaying() const {
    const AudioClip* clip = clip_.Get();
    if (!playing_ || clip == nullptr || !(clip->length > 0)) return false;
    return loop_ || Played() < static_cast<double>(clip->length);
}

float AudioSource::PlaybackTime() const {
    if (!IsPlaying()) return 0;
    const double played = Played();
    return static_cast<float>(loop_ ? std::fmod(played, static_cast<double>(clip_->length)) : played);
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

} // namespace engine
