#pragma once

#include "platform/audio/audio.h"

#include <memory>
#include <string>

namespace engine {

/// The sound device through OpenAL (OpenAL Soft natively; in the browser Emscripten's, on Web
/// Audio): the mixed sound streams through one source, a frame's block per buffer, a few
/// frames ahead. When too much waits (the device not playing yet, or the game running ahead
/// of real time), the waiting sound is dropped for the newest; a queue run dry starts again
/// once it is primed.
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

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
