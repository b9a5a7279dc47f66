#pragma once

#include "platform/audio/audio.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

/// What a sound device lost: blocks of the mix that were never heard.
struct AudioLosses {
    /// Dropped for want of room or of a device: stale blocks let go for the newest, a block
    /// with no free buffer, and blocks written after the device was lost.
    uint64_t droppedBlocks = 0;
    /// Refused by OpenAL when handed over (alBufferData, alSourceQueueBuffers).
    uint64_t errors = 0;
};

/// The sound device through OpenAL (OpenAL Soft natively; in the browser Emscripten's, on Web
/// Audio): the mixed sound streams through one source, a frame's block per buffer, a few
/// frames ahead. When too much waits (the device not playing yet, or the game running ahead
/// of real time), the waiting sound is dropped for the newest; a queue run dry starts again
/// once it is primed. What is lost is counted (Losses, and for the debug view the process's
/// ProcessLosses), and the first loss of each kind is logged once as a warning.
class AudioDevice final : public AudioSink {
public:
    AudioDevice();
    ~AudioDevice() override;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    /// Opens the default output; false with the reason when there is none (the game then
    /// plays silently).
    bool Open(std::string& why);
    void Write(const int16_t* samples, size_t count) override;
    bool IsOpen() const;
    /// Lost since this device was made.
    const AudioLosses& Losses() const;
    /// Lost by every sound device of the process so far.
    static AudioLosses ProcessLosses();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
