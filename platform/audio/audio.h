#pragma once

#include "platform/audio/audio_clip.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

/// Receives the mixed sound a block at a time: mono 16-bit samples at Audio::RATE.
class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual void Write(const int16_t* samples, size_t count) = 0;
};

/// One sound being played. Its place in the clip is a function of game time (the pitch and
/// loop changes rebase it), and the mixer renders exactly that, so what is heard and what
/// Playing says agree at any point of a frame. It ends at the clip's end, when its owner
/// lets it go, or when the mixer takes it for a newer sound (Stolen).
class Voice {
public:
    /// Clip seconds played since the start, passes of a loop included.
    double Played(double now) const;
    bool Playing(double now) const;
    /// Seconds into the clip, within the current pass.
    double Position(double now) const;
    void SetPitch(float pitch, double now);
    /// A loop switched off plays out the pass it is in.
    void SetLoop(bool loop, double now);
    void SetVolume(float volume) { volume_ = volume; }
    bool Stolen() const { return stolen_; }

private:
    friend class Audio;
    void Rebase(double now);

    std::shared_ptr<const Pcm> pcm_; ///< Null for a silent clip.
    double length_ = 0;
    bool loop_ = false;
    float pitch_ = 1;
    float volume_ = 1;
    double since_ = 0;  ///< Game time of the reference point.
    double played_ = 0; ///< Clip seconds played up to it.
    bool stolen_ = false;
    uint64_t serial_ = 0;
};

/// The software mixer: every voice, mixed in game time at one rate, handed to the sinks (the
/// sound device, a WAV file). A frame of game time is mixed after the world's step, so a
/// sound started in a frame sounds from that frame's time: the same run gives the same
/// samples however fast it runs. Without a sink nothing is rendered and voices only keep
/// time. One mixer serves the process, on the main thread.
class Audio {
public:
    static constexpr int RATE = 24000;
    /// More voices than this at once: the oldest gives way.
    static constexpr int MAX_VOICES = 32;
    /// Every voice is scaled by this: headroom for a few loud sounds at once (the win's
    /// fireworks, jingle and reaction together) before the mix reaches full scale.
    static constexpr float MASTER_GAIN = 0.75f;

    static Audio& Get();

    /// A voice playing the clip from its start at game time `now` (or, when that moment is
    /// already mixed, from the next sound mixed); it plays while the returned handle is held.
    /// Null for a clip of no length.
    std::shared_ptr<Voice> Start(const AudioClip& clip, bool loop, float pitch, float volume, double now);
    /// Voices playing at game time `now`.
    int ActiveVoices(double now) const;

    /// Muted, the sinks get silence; voices play on, unheard.
    void SetMuted(bool muted) { muted_ = muted; }
    bool Muted() const { return muted_; }
    void ToggleMute() { muted_ = !muted_; }

    void AddSink(AudioSink* sink);
    void RemoveSink(AudioSink* sink);
    /// Mixes from where the last mix ended up to game time `until` and hands it to the sinks.
    void MixUntil(double until);
    /// Lets every voice go; the next mix starts at game time `now` (a new run).
    void Reset(double now);
    /// Samples mixed since game time 0.
    int64_t MixedUntil() const { return mixed_; }
    /// Samples handed to the sinks that were not silent, since the last Reset.
    int64_t SoundingSamples() const { return sounding_; }

private:
    void RenderVoice(const Voice& v, int64_t from, float* out, size_t count) const;

    std::vector<std::weak_ptr<Voice>> voices_;
    std::vector<AudioSink*> sinks_;
    std::vector<float> accumulator_;
    std::vector<int16_t> block_;
    int64_t mixed_ = 0;
    int64_t sounding_ = 0;
    uint64_t serial_ = 0;
    bool muted_ = false;
};

} // namespace engine
