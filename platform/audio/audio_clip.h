#pragma once

#include "platform/object/data_asset.h"
#include "platform/object/type_info.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

/// Sample rates a sound file may have, both ends included: below it a short sound would play for
/// hours, above it no device plays.
constexpr int MIN_SAMPLE_RATE = 1000;
constexpr int MAX_SAMPLE_RATE = 192000;
/// The longest a sound file may be once decoded, and the most all the sounds loaded in a run
/// may add up to, in seconds: the game's sounds are clicks and jingles (7.3 seconds together),
/// and ten minutes of samples at 48 kHz is 55 MB.
constexpr double MAX_SOUND_SECONDS = 600;

/// "is not at a usable rate (1 Hz, expected 1000 to 192000 Hz)": both decoders' words.
std::string SampleRateError(int rate);
/// The words for a sound longer than MAX_SOUND_SECONDS.
std::string SoundTooLongError(double seconds);

/// Decoded sound: mono 16-bit samples at their own rate.
struct Pcm {
    int sampleRate = 0;
    std::vector<int16_t> samples;
};

/// A sound. Loaded from a sound file by path (`{"asset": "sounds/snap.ogg"}`: Ogg Vorbis, or a
/// 16-bit PCM WAV; more channels than one are mixed down), its length is the file's. Authored as
/// a data asset, `{"type": "AudioClip", "length": 0.3}`, it is a silence of that length, which
/// keeps time like any other clip.
class AudioClip final : public DataAsset {
    SNAPFIT_OBJECT(AudioClip)
public:
    float length = 0; ///< Seconds at pitch 1; 0 or more.
    /// The samples; null for a silent clip. Shared with the voices that play them, so a clip
    /// that goes mid-play does not take the sound away under the mixer.
    std::shared_ptr<const Pcm> pcm;

    /// Reads a sound file (".ogg" or ".wav", by the name's ending) into this clip; false with
    /// the reason in error (the caller names the file).
    bool LoadFile(const std::string& fullPath, std::string& error);
};

/// Decodes a 16-bit PCM WAV file's bytes; false with the reason in error.
bool DecodeWav(const std::vector<unsigned char>& bytes, Pcm& out, std::string& error);
/// Decodes an Ogg Vorbis file's bytes; false with the reason in error.
bool DecodeVorbis(const std::vector<unsigned char>& bytes, Pcm& out, std::string& error);

} // namespace engine
