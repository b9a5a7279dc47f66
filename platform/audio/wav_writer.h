#pragma once

#include "platform/audio/audio.h"

#include <cstdio>
#include <string>

namespace engine {

/// Writes the mixed sound to a 16-bit mono WAV file at Audio::RATE; the header's sizes are
/// filled in on Close.
class WavWriter final : public AudioSink {
public:
    WavWriter() = default;
    ~WavWriter() override;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    /// Creates (or truncates) the file; false with a one-line error naming it.
    bool Open(const std::string& path, std::string& error);
    void Write(const int16_t* samples, size_t count) override;
    /// Completes the header and closes the file; false with a one-line error naming it and why
    /// (a sample that could not be written, the header, or the close's own flush).
    bool Close(std::string& error);
    bool IsOpen() const { return file_ != nullptr; }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    uint64_t samples_ = 0;
    int error_ = 0; // the first write's failure, reported at the close

    std::string Failure(int code) const;
};

} // namespace engine
