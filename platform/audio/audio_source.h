#pragma once

#include "platform/audio/audio.h"
#include "platform/audio/audio_clip.h"
#include "platform/object/component.h"
#include "platform/object/ref.h"

#include <memory>

namespace engine {

/// Plays an AudioClip through the mixer (Audio): it is playing from Play for the clip's
/// length divided by the pitch (or until Stop; for ever when looping), as long as its voice
/// is, so the end is where the sound really ends (a voice taken for a newer sound ends it
/// early).
///
/// Playing does not depend on frames: IsPlaying and PlaybackTime read the game clock, so
/// they are right at any point of a frame. Disabling the source (or its object) stops it;
/// enabling it plays the clip when `playOnAwake` is set.
class AudioSource final : public Component {
    SNAPFIT_OBJECT(AudioSource)
public:
    bool playOnAwake = true;

    AudioClip* Clip() const { return clip_.Get(); }
    /// Stops whatever was playing.
    void SetClip(AudioClip* clip);
    bool Loop() const { return loop_; }
    /// Takes effect from now: a loop switched off plays out its current pass.
    void SetLoop(bool loop);
    float Pitch() const { return pitch_; }
    /// Playback speed, 0 or more (lower values are taken as 0); takes effect from now.
    void SetPitch(float pitch);
    float Volume() const { return volume_; }
    /// Loudness, 0 to 1 (values outside are clamped); takes effect from now.
    void SetVolume(float volume);

    /// Plays the clip from its start, also when it was playing. Nothing happens without a
    /// clip or while the source is disabled or on an inactive object.
    void Play();
    void Stop();
    bool IsPlaying() const;
    /// Seconds into the clip (within the current pass when looping); 0 when not playing.
    float PlaybackTime() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct AudioSourceFields;

    Ref<AudioClip> clip_;
    bool loop_ = false;
    float pitch_ = 1;
    float volume_ = 1;
    std::shared_ptr<Voice> voice_;
};

} // namespace engine
