/*
 * Turns a sound file's bytes into mono 16-bit samples plus a length in seconds, and registers the
 * clip type so that a silent clip can be authored from its length alone. LoadFile reads the whole
 * file, picks a decoder by the name's ending and takes over the result only once it has succeeded.
 * The WAV decoder walks the chunks in file order, so the format must come before the samples.
 * Errors are sentence endings, to follow the file's name.
 */
#include "platform/audio/audio_clip.h"

#include "platform/base/file_bytes.h"
#include "platform/object/reflect.h"

#include <cstring>
#include <iterator>

namespace engine {

// The test is written as "0 or more passes", so a NaN length is refused along with negative ones.
SNAPFIT_REGISTER(AudioClip, void) {
    t.Field("length", &AudioClip::length).Check([](const AudioClip& c, LoadContext& ctx) {
        if (c.length >= 0) return true;
        LoadContext::Scope scope(ctx, "length");
        return ctx.Fail("a clip's length must be 0 or more");
    });
}

namespace {

// Built byte by byte, so neither the host's byte order nor the pointer's alignment matters: 10 27
// 00 00 (hex) gives 10000.
uint32_t Le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

} // namespace

std::string SampleRateError(int rate) {
    return "is not at a usable rate (" + std::to_string(rate) + " Hz, expected " +
           std::to_string(MIN_SAMPLE_RATE) + " to " + std::to_string(MAX_SAMPLE_RATE) + " Hz)";
}

std::string SoundTooLongError(double seconds) {
    return "would play for " + std::to_string(static_cast<long long>(seconds)) + " s, more than the " +
           std::to_string(static_cast<int>(MAX_SOUND_SECONDS)) + " s a sound may last";
}

bool DecodeWav(const std::vector<unsigned char>& bytes, Pcm& out, std::string& error) {
    const size_t size = bytes.size();
    const unsigned char* d = bytes.data();
    if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) {
        error = "is not a RIFF WAVE file";
        return false;
    }
    int channels = 0, rate = 0, bits = 0;
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= size) {
        const uint32_t chunk = Le32(d + at + 4);
        const unsigned char* body = d + at + 8;
        // The loop condition keeps at + 8 within size, so this subtraction cannot wrap, and past
        // it the whole body is readable.
        if (chunk > size - at - 8) {
            error = "is cut short inside its \"" + std::string(reinterpret_cast<const char*>(d + at), 4) +
                    "\" chunk";
            return false;
        }
        if (std::memcmp(d + at, "fmt ", 4) == 0) {
            if (chunk < 16) {
                error = "has a format chunk that is too short";
                return false;
            }
            const uint16_t format = Le16(body);
            channels = Le16(body + 2);
            // A rate past the int range turns negative here and fails the range check below.
            rate = static_cast<int>(Le32(body + 4));
            bits = Le16(body + 14);
            // 0xFFFE (extensible) carries plain PCM for 16-bit files too.
            if ((format != 1 && format != 0xFFFE) || bits != 16 || channels < 1) {
                error = "is not 16-bit PCM (format " + std::to_string(format) + ", " + std::to_string(bits) +
                        " bits, " + std::to_string(channels) + " channels)";
                return false;
            }
            if (rate < MIN_SAMPLE_RATE || rate > MAX_SAMPLE_RATE) {
                error = SampleRateError(rate);
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(d + at, "data", 4) == 0) {
            if (!haveFormat) {
                error = "has its samples before its format chunk";
                return false;
            }
            // A partial frame at the end is left out: 10 bytes of stereo make 2 frames. The length
            // is checked before the samples are allocated.
            const size_t frames = chunk / (2u * static_cast<unsigned>(channels));
            if (static_cast<double>(frames) > MAX_SOUND_SECONDS * rate) {
                error = SoundTooLongError(static_cast<double>(frames) / rate);
                return false;
            }
            out.sampleRate = rate;
            out.samples.resize(frames);
            for (size_t f = 0; f < frames; ++f) {
                // An int holds the sum even for 65535 channels at full scale; the average rounds
                // toward zero.
                int sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum += static_cast<int16_t>(Le16(body + 2 * (f * static_cast<size_t>(channels) + c)));
                out.samples[f] = static_cast<int16_t>(sum / channels);
            }
            return true;
        }
        // Chunks are padded to an even size: a 5-byte body moves on by 8 + 5 + 1 = 14.
        at += 8 + chunk + (chunk & 1);
    }
    error = haveFormat ? "has no samples (no \"data\" chunk)" : "has no format chunk";
    return false;
}

bool AudioClip::LoadFile(const std::string& fullPath, std::string& error) {
    std::string file;
    if (!ReadFileBytes(fullPath, file)) {
        error = "cannot be opened";
        return false;
    }
    const std::vector<unsigned char> bytes(file.begin(), file.end());
    // Decoding goes into a fresh Pcm, so a failure leaves the clip's old length and samples as
    // they were.
    auto decoded = std::make_shared<Pcm>();
    // The ending is matched case-sensitively; any other name goes to the Vorbis decoder.
    const bool wav = fullPath.size() >= 4 && fullPath.compare(fullPath.size() - 4, 4, ".wav") == 0;
    if (!(wav ? DecodeWav(bytes, *decoded, error) : DecodeVorbis(bytes, *decoded, error))) return false;
    if (decoded->samples.empty()) {
        error = "holds no sound";
        return false;
    }
    // 12000 samples at 24000 Hz give 0.5 s.
    length = static_cast<float>(static_cast<double>(decoded->samples.size()) / decoded->sampleRate);
    pcm = std::move(decoded);
    return true;
}

} // namespace engine
