// The Ogg Vorbis decoder, compiled here once.
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb_vorbis.h>

namespace engine {

// The bytes are opened twice: a probe gives the rate and length, then a full decode gives
// interleaved 16-bit samples, which are averaged to one channel. `out` is written after the last
// check, so a failure leaves it as it was.
bool DecodeVorbis(const std::vector<unsigned char>& bytes, Pcm& out, std::string& error) {
    // The decoder takes the size as an int, so a larger buffer would not survive the casts below.
    if (bytes.size() > 0x7fffffff) {
        error = "is too large";
        return false;
    }
    // The header first: a rate outside what plays, or a length past the budget, is refused
    // before anything is decoded.
    int openError = 0;
    stb_vorbis* probe =
        stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &openError, nullptr);
    if (probe == nullptr) {
        error = "cannot be decoded as Ogg Vorbis";
        return false;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(probe);
    const unsigned int length = stb_vorbis_stream_length_in_samples(probe);
    stb_vorbis_close(probe);
    if (info.sample_rate < static_cast<unsigned>(MIN_SAMPLE_RATE) ||
        info.sample_rate > static_cast<unsigned>(MAX_SAMPLE_RATE)) {
        // Capped before the cast, or a rate above INT32_MAX could read as negative in the message.
        error = SampleRateError(static_cast<int>(std::min<unsigned>(info.sample_rate, INT32_MAX)));
        return false;
    }
    // The length counts samples per channel: 96000 at 48000 Hz is 2 seconds, mono or stereo.
    if (static_cast<double>(length) > MAX_SOUND_SECONDS * info.sample_rate) {
        error = SoundTooLongError(static_cast<double>(length) / info.sample_rate);
        return false;
    }
    int channels = 0, rate = 0;
    short* data = nullptr;
    const int frames =
        stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()), &channels, &rate, &data);
    if (frames < 0 || !data || channels < 1) {
        std::free(data);
        error = "cannot be decoded as Ogg Vorbis";
        return false;
    }
    out.sampleRate = rate;
    out.samples.resize(static_cast<size_t>(frames));
    for (int f = 0; f < frames; ++f) {
        // Summed as int because two channels can already exceed 16 bits. The division drops the
        // fraction: 100 and -103 give -1.
        int sum = 0;
        for (int c = 0; c < channels; ++c) sum += data[f * channels + c];
        out.samples[static_cast<size_t>(f)] = static_cast<int16_t>(sum / channels);
    }
    std::free(data);
    return true;
}

} // namespace engine
