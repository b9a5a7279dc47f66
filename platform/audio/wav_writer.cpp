/*
 * Streams samples to disk behind a 44-byte header whose sizes are known only at the end. Open
 * writes the header with a length of zero, Write appends and counts samples, and Close seeks back
 * to overwrite the header with the real length. A failed write is remembered and stops further
 * writing; its error comes out of Close.
 */
#include "platform/audio/wav_writer.h"

#include <array>

namespace engine {
namespace {

// Stores the low byte first whatever the host's byte order: 2036 (0x7F4) becomes F4 07 00 00.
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
    // The RIFF size leaves out the first 8 bytes, so it is the other 36 of the header plus the
    // data: 1000 samples give 2000 + 36 = 2036.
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

WavWriter::~WavWriter() {
    std::string ignored;
    static_cast<void>(Close(ignored));
}

bool WavWriter::Open(const std::string& path, std::string& error) {
    // A file still open is completed first; its error is dropped, as `error` reports on the new
    // path.
    std::string ignored;
    static_cast<void>(Close(ignored));
    path_ = path;
    samples_ = 0;
    failed_ = false;
    file_ = std::fopen(path.c_str(), "wb");
    const auto header = Header(0);
    if (!file_ || std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
        error = "cannot write the WAV file '" + path + "'";
        if (file_) std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    return true;
}

void WavWriter::Write(const int16_t* samples, size_t count) {
    if (!file_ || failed_) return;
    unsigned char bytes[2 * 1024];
    while (count > 0) {
        const size_t n = count < 1024 ? count : 1024;
        for (size_t i = 0; i < n; ++i) Put16(&bytes[2 * i], static_cast<uint16_t>(samples[i]));
        if (std::fwrite(bytes, 2, n, file_) != n) failed_ = true;
        samples += n;
        count -= n;
        samples_ += n;
    }
}

bool WavWriter::Close(std::string& error) {
    if (!file_) return true;
    // A RIFF file holds at most 4 GiB; a longer run keeps the first part readable.
    const uint64_t bytes = samples_ * 2;
    // The cap leaves room for the 36 that Header adds, which could otherwise wrap past 32 bits.
    const auto header = Header(static_cast<uint32_t>(bytes > 0xFFFFFFD3u ? 0xFFFFFFD3u : bytes));
    bool ok = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 &&
              std::fwrite(header.data(), 1, header.size(), file_) == header.size();
    // Called before `ok` is tested, so the file is closed even after an earlier failure.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (!ok) error = "cannot write the WAV file '" + path_ + "'";
    return ok;
}

} // namespace engine
