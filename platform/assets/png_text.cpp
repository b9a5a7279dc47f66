/*
 * Checks the signature of a file loaded whole into memory, then walks its chunks, collecting tEXt
 * entries in file order. The first IDAT or IEND header ends the walk with success, so later text
 * is not returned. Running out of chunks before that is an error.
 */
#include "platform/assets/png_text.h"

#include "platform/base/file_bytes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace engine {
namespace {

constexpr std::array<unsigned char, 8> SIGNATURE{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Most significant byte first: 00 00 01 02 gives 258.
uint32_t GetBigEndian(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

} // namespace

bool ReadPngText(const std::string& path, PngText& out, std::string& error) {
    out.clear();
    std::string bytes;
    if (!ReadFileBytes(path, bytes) || bytes.size() < SIGNATURE.size() ||
        std::memcmp(bytes.data(), SIGNATURE.data(), SIGNATURE.size()) != 0) {
        error = "cannot be read as a PNG picture";
        return false;
    }
    for (size_t at = SIGNATURE.size(); bytes.size() - at >= 8;) {
        const auto* head = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
        const uint32_t length = GetBigEndian(head);
        const std::string type(reinterpret_cast<const char*>(head) + 4, 4);
        if (type == "IDAT" || type == "IEND") return true;
        if (length > (1u << 24)) break;
        at += 8;
        if (bytes.size() - at < length) break;
        std::string body = bytes.substr(at, length);
        // The clamp keeps `at` within the buffer; past the end, the unsigned subtraction in the
        // loop condition would wrap to a huge value.
        at = std::min(bytes.size(), at + length + 4); // the CRC is left unchecked
        if (type != "tEXt") continue;
        const auto zero = body.find('\0');
        if (zero == std::string::npos) continue;
        out.emplace_back(body.substr(0, zero), body.substr(zero + 1));
    }
    // Entries gathered before this point stay in `out`.
    error = "is cut short: its chunks end before the image data";
    return false;
}

} // namespace engine
