/*
 * Turns a component's clip, loop, pitch and volume into one voice on the shared mixer. Play hands
 * over the current settings and keeps the voice it gets back; the setters store a new value and
 * pass it to that voice if there is one. Whether it plays, and how far it has got, is asked of the
 * voice at the current game time, so no per-frame update is needed.
 */
#include "platform/audio/audio_source.h"

#include "platform/log/log.h"
#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/time/time.h"

#include <algorithm>

namespace engine {

// Befriended by AudioSource so that the registration below can take pointers to its private
// fields.
struct AudioSourceFields {
    static auto Clip() { return &AudioSource::clip_; }
    static auto Loop() { return &AudioSource::loop_; }
    static auto Pitch() { return &AudioSource::pitch_; }
    static auto Volume() { return &AudioSource::volume_; }
};

SNAPFIT_REGISTER(AudioSource, void) {
    t.Field("clip", AudioSourceFields::Clip())
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("loop", AudioSourceFields::Loop())
        .Field("pitch", AudioSourceFields::Pitch())
        .Field("volume", AudioSourceFields::Volume())
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop)
        .Check([](const AudioSource& s, LoadContext& ctx) {
            if (s.Pitch() < 0) {
                LoadContext::Scope scope(ctx, "pitch");
                return ctx.Fail("the pitch must be 0 or more");
            }
            // Written as a negation so that NaN, which fails both comparisons, is rejected too.
            if (!(s.Volume() >= 0 && s.Volume() <= 1)) {
                LoadContext::Scope scope(ctx, "volume");
                return ctx.Fail("the volume must be from 0 to 1");
            }
            return true;
        });
}

void AudioSource::SetClip(AudioClip* clip) {
    // Comes first so the old clip's voice is not kept beside the new clip, which waits for Play.
    Stop();
    clip_ = clip;
}

void AudioSource::SetLoop(bool loop) {
    if (voice_) voice_->SetLoop(loop, Time::Now());
    loop_ = loop;
}

void AudioSource::SetPitch(float pitch) {
    pitch_ = std::max(0.0f, pitch);
    if (voice_) voice_->SetPitch(pitch_, Time::Now());
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (voice_) voice_->SetVolume(volume_);
}

void AudioSource::Play() {
    // A missing clip is passed over silently; a disabled source that has one is logged.
    if (!clip_ || !IsActiveAndEnabled()) {
        if (clip_)
            Log::Warning("AudioSource on \"" + GetGameObject()->GetName() + "\": cannot play while disabled");
        return;
    }
    voice_ = Audio::Get().Start(*clip_, loop_, pitch_, volume_, Time::Now());
}

void AudioSource::Stop() { voice_.reset(); }

bool AudioSource::IsPlaying() const { return voice_ && voice_->Playing(Time::Now()); }

float AudioSource::PlaybackTime() const {
    return IsPlaying() ? static_cast<float>(voice_->Position(Time::Now())) : 0.0f;
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

} // namespace engine
