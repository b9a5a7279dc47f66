/*
 * Streams 16-bit samples to disk behind a header whose sizes are not known until the end. Open
 * writes a header for zero bytes to hold its place, Write appends and counts samples, and Close
 * seeks back to put in the real sizes. The first write failure is kept in error_, which stops
 * further writing and is reported by Close.
 */
#include "platform/audio/wav_writer.h"

#include "platform/log/log.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace engine {
namespace {

// Low byte first, whatever the host's byte order: 36 is stored as the hex bytes 24 00 00 00.
void Put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

std::array<unsigned char, 44> Header(uint32_t dataBytes) {
    std::array<unsigned char, 44> h{};
    const char* tags[] = {"RIFF", "WAVE", "fmt ", "data"};
    const int at[] = {0, 8, 12, 36};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            h[static_cast<size_t>(at[i]) + static_cast<size_t>(j)] = static_cast<unsigned char>(tags[i][j]);
    // The RIFF size leaves out the file's first 8 bytes, so it is the header's other 36 plus the
    // data: 100 samples give 236.
    Put32(&h[4], 36 + dataBytes);
    Put32(&h[16], 16);
    Put16(&h[20], 1); // PCM
    Put16(&h[22], 1); // mono
    Put32(&h[24], Audio::RATE);
    Put32(&h[28], Audio::RATE * 2);
    Put16(&h[32], 2);
    Put16(&h[34], 16);
    Put32(&h[40], dataBytes);
    return h;
}

} // namespace

std::string WavWriter::Failure(int code) const {
    return "cannot write the WAV file '" + PrintableText(path_) +
           "': " + std::strerror(code != 0 ? code : EIO);
}

// The error has nowhere to go from here; a caller who needs it calls Close first.
WavWriter::~WavWriter() {
    std::string ignored;
    static_cast<void>(Close(ignored));
}

bool WavWriter::Open(const std::string& path, std::string& error) {
    std::string ignored;
    // A file still open is completed before its state is reset; its failure is dropped.
    static_cast<void>(Close(ignored));
    path_ = path;
    samples_ = 0;
    error_ = 0;
    errno = 0;
    file_ = std::fopen(path.c_str(), "wb");
    const auto header = Header(0);
    if (!file_ || std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
        // The message is built before fclose, which may change errno.
        error = Failure(errno);
        if (file_) std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    return true;
}

void WavWriter::Write(const int16_t* samples, size_t count) {
    if (!file_ || error_ != 0) return;
    unsigned char bytes[2 * 1024];
    while (count > 0) {
        const size_t n = count < 1024 ? count : 1024;
        for (size_t i = 0; i < n; ++i) Put16(&bytes[2 * i], static_cast<uint16_t>(samples[i]));
        errno = 0;
        if (std::fwrite(bytes, 2, n, file_) != n && error_ == 0) error_ = errno != 0 ? errno : EIO;
        samples += n;
        count -= n;
        samples_ += n;
    }
}

bool WavWriter::Close(std::string& error) {
    if (!file_) return true;
    // A RIFF file holds at most 4 GiB; a longer run keeps the first part readable.
    const uint64_t bytes = samples_ * 2;
    // The cap leaves room for the 36 that Header adds: 0xFFFFFFD3 + 36 is 0xFFFFFFF7, which still
    // fits 32 bits.
    const auto header = Header(static_cast<uint32_t>(bytes > 0xFFFFFFD3u ? 0xFFFFFFD3u : bytes));
    errno = 0;
    if (error_ == 0 && (std::fseek(file_, 0, SEEK_SET) != 0 ||
                        std::fwrite(header.data(), 1, header.size(), file_) != header.size()))
        error_ = errno != 0 ? errno : EIO;
    // The data still buffered reaches the disk here, or fails to.
    errno = 0;
    // Closed even after an earlier error, which stays the one reported.
    if (std::fclose(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
    file_ = nullptr;
    if (error_ == 0) return true;
    error = Failure(error_);
    return false;
}

} // namespace engine
