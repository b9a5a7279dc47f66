// The Ogg Vorbis decoder, compiled here once.
#include "platform/audio/audio_clip.h"

#include <cstdlib>

#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb_vorbis.h>

namespace engine {

bool DecodeVorbis(const std::vector<unsigned char>& bytes, Pcm& out, std::string& error) {
    // The decoder takes the length as an int, so a larger size is refused before the cast.
    if (bytes.size() > 0x7fffffff) {
        error = "is too large";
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
    // Samples are interleaved and `frames` counts them per channel: in stereo, frame 3 reads
    // data[6] and data[7]. Their mean makes the clip mono: 100 and -50 give 25, and a mean of
    // 16-bit values fits 16 bits again.
    for (int f = 0; f < frames; ++f) {
        int sum = 0;
        for (int c = 0; c < channels; ++c) sum += data[f * channels + c];
        out.samples[static_cast<size_t>(f)] = static_cast<int16_t>(sum / channels);
    }
    std::free(data);
    return true;
}

} // namespace engine
