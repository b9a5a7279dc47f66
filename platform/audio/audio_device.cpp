#include "platform/audio/audio_device.h"

#include "platform/log/log.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SNAPFIT_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SNAPFIT_LEAK_CHECKED 1
#endif
#ifdef SNAPFIT_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace engine {
namespace {

/// Buffers in all; a frame's block fills one.
constexpr int BUFFERS = 12;
/// Blocks queued before a stopped stream (re)starts: the latency, against running dry.
constexpr int PRIME = 3;
/// Blocks waiting at most. More, and the device is not keeping up (a browser's audio still
/// suspended before the first touch, a run ahead of real time): what waits is stale and goes,
/// so the newest sound is heard next and the delay stays short.
constexpr int MAX_AHEAD = 8;

#ifndef __EMSCRIPTEN__
/// Sends standard error to nowhere while alive: the sound libraries report each backend they
/// try and fail (ALSA with no card, no sound server) there, and the game says it once itself.
class QuietStderr {
public:
    QuietStderr() : saved_(dup(STDERR_FILENO)) {
        const int null = open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};
#endif

#ifndef ALC_CONNECTED
#define ALC_CONNECTED 0x313 // ALC_EXT_disconnect, where alext.h is not at hand
#endif

AudioLosses& Totals() {
    static AudioLosses totals;
    return totals;
}

const char* AlErrorName(ALenum e) {
    switch (e) {
    case AL_INVALID_NAME:
        return "AL_INVALID_NAME";
    case AL_INVALID_ENUM:
        return "AL_INVALID_ENUM";
    case AL_INVALID_VALUE:
        return "AL_INVALID_VALUE";
    case AL_INVALID_OPERATION:
        return "AL_INVALID_OPERATION";
    case AL_OUT_OF_MEMORY:
        return "AL_OUT_OF_MEMORY";
    default:
        return "an unknown AL error";
    }
}

#ifdef __EMSCRIPTEN__
// The page resumes this context on the first touch, as browsers require, and its tests read it.
// clang-format off
EM_JS(void, snapfit_expose_audio_context, (), {
    if (typeof AL !== 'undefined' && AL.currentCtx) Module.snapfitAudioContext = AL.currentCtx.audioCtx;
});
// clang-format on
#endif

} // namespace

struct AudioDevice::Impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint source = 0;
    std::vector<ALuint> buffers;
    std::vector<ALuint> free;
    /// The device can say it was unplugged (ALC_EXT_disconnect).
    bool canTellLost = false;
    bool lost = false;

    /// The kinds of loss, each logged the first time only.
    enum Kind { STALE, NO_BUFFER, LOST, BUFFER_DATA, QUEUE, KINDS };
    bool told[KINDS] = {};
    AudioLosses losses;

    void Dropped(Kind kind, uint64_t blocks, const char* what) {
        losses.droppedBlocks += blocks;
        Totals().droppedBlocks += blocks;
        Tell(kind, what);
    }
    void Refused(Kind kind, const char* call, ALenum error) {
        ++losses.errors;
        ++Totals().errors;
        Tell(kind,
             (std::string(call) + " failed with " + AlErrorName(error) + "; the block is dropped").c_str());
    }
    void Tell(Kind kind, const char* what) {
        if (told[kind]) return;
        told[kind] = true;
        Log::Warning(std::string("sound device: ") + what + " (later losses are counted in the debug view)");
    }

    void Close() {
        if (context) {
            if (source) {
                alSourceStop(source);
                alDeleteSources(1, &source);
            }
            if (!buffers.empty()) alDeleteBuffers(static_cast<ALsizei>(buffers.size()), buffers.data());
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
        device = nullptr;
        context = nullptr;
        source = 0;
        buffers.clear();
        free.clear();
    }
};

AudioDevice::AudioDevice() : impl_(std::make_unique<Impl>()) {}

AudioDevice::~AudioDevice() { impl_->Close(); }

bool AudioDevice::IsOpen() const { return impl_->source != 0; }

const AudioLosses& AudioDevice::Losses() const { return impl_->losses; }

AudioLosses AudioDevice::ProcessLosses() { return Totals(); }

bool AudioDevice::Open(std::string& why) {
    Impl& d = *impl_;
    d.Close();
#ifndef __EMSCRIPTEN__
    const QuietStderr quiet;
#endif
#ifdef SNAPFIT_LEAK_CHECKED
    // ALSA keeps its parsed configuration for the process's life, and a device that fails to
    // open leaves it behind: that is not the game's to free.
    __lsan_disable();
#endif
    d.device = alcOpenDevice(nullptr);
#ifdef SNAPFIT_LEAK_CHECKED
    __lsan_enable();
#endif
    if (!d.device) {
        why = "no sound device";
        return false;
    }
    d.context = alcCreateContext(d.device, nullptr);
    if (!d.context || !alcMakeContextCurrent(d.context)) {
        why = "the sound device gave no context";
        d.Close();
        return false;
    }
    alGetError();
    alGenSources(1, &d.source);
    d.buffers.resize(BUFFERS);
    alGenBuffers(BUFFERS, d.buffers.data());
    if (alGetError() != AL_NO_ERROR) {
        why = "the sound device gave no source";
        d.Close();
        return false;
    }
    alSourcei(d.source, AL_SOURCE_RELATIVE, AL_TRUE);
    d.free = d.buffers;
    d.canTellLost = alcIsExtensionPresent(d.device, "ALC_EXT_disconnect") == ALC_TRUE;
    d.lost = false;
#ifdef __EMSCRIPTEN__
    snapfit_expose_audio_context();
#endif
    return true;
}

void AudioDevice::Write(const int16_t* samples, size_t count) {
    Impl& d = *impl_;
    if (!d.source || count == 0) return;
    if (d.canTellLost && !d.lost) {
        ALCint connected = 1;
        alcGetIntegerv(d.device, ALC_CONNECTED, 1, &connected);
        d.lost = connected == 0;
    }
    if (d.lost) {
        // Nothing comes back from a lost device; the game plays on silently.
        d.Dropped(Impl::LOST, 1, "the device was lost; what the game plays is not heard");
        return;
    }
    const auto reclaim = [&d] {
        ALint processed = 0;
        alGetSourcei(d.source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0) {
            ALuint b = 0;
            alSourceUnqueueBuffers(d.source, 1, &b);
            d.free.push_back(b);
        }
    };
    ALint state = 0;
    alGetSourcei(d.source, AL_SOURCE_STATE, &state);
    reclaim();
    const bool behind = state == AL_PLAYING && BUFFERS - static_cast<int>(d.free.size()) >= MAX_AHEAD;
    if (state == AL_STOPPED || behind) {
        // Ran dry, or too far behind: start over from this block. A stopped source counts
        // every buffer as played, so it goes back to its initial state, where what is queued
        // waits to be primed.
        if (behind) {
            const int waiting = BUFFERS - static_cast<int>(d.free.size());
            alSourceStop(d.source);
            reclaim();
            d.Dropped(Impl::STALE, static_cast<uint64_t>(waiting),
                      "the queue was full, and the sound waiting in it was dropped for the newest");
        }
        alSourceRewind(d.source);
        state = AL_INITIAL;
    }
    if (d.free.empty()) {
        d.Dropped(Impl::NO_BUFFER, 1, "no buffer was free for a block, which was dropped");
        return;
    }
    const ALuint b = d.free.back();
    d.free.pop_back();
    alGetError();
    alBufferData(b, AL_FORMAT_MONO16, samples, static_cast<ALsizei>(count * sizeof(int16_t)), Audio::RATE);
    if (const ALenum e = alGetError(); e != AL_NO_ERROR) {
        d.free.push_back(b);
        d.Refused(Impl::BUFFER_DATA, "alBufferData", e);
        return;
    }
    alSourceQueueBuffers(d.source, 1, &b);
    if (const ALenum e = alGetError(); e != AL_NO_ERROR) {
        d.free.push_back(b);
        d.Refused(Impl::QUEUE, "alSourceQueueBuffers", e);
        return;
    }
    if (state != AL_PLAYING && BUFFERS - static_cast<int>(d.free.size()) >= PRIME) alSourcePlay(d.source);
}

} // namespace engine
