/*
 * Walks the chunks of a PNG file from the signature up to the image data and collects the tEXt
 * entries as keyword and value pairs. Entries placed after the image data are not seen, and those
 * gathered before a failure stay in the output.
 */
#include "platform/assets/png_text.h"

#include <array>
#include <cstdint>
#include <fstream>

namespace engine {
namespace {

constexpr std::array<unsigned char, 8> SIGNATURE{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

uint32_t GetBigEndian(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

} // namespace

bool ReadPngText(const std::string& path, PngText& out, std::string& error) {
    out.clear();
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 8> signature{};
    if (!in.read(reinterpret_cast<char*>(signature.data()), 8) || signature != SIGNATURE) {
        error = "cannot be read as a PNG picture";
        return false;
    }
    std::array<unsigned char, 8> head{};
    while (in.read(reinterpret_cast<char*>(head.data()), 8)) {
        const uint32_t length = GetBigEndian(head.data());
        const std::string type(reinterpret_cast<const char*>(head.data()) + 4, 4);
        if (type == "IDAT" || type == "IEND") return true;
        // The length comes from the file, so it is capped at 16 MiB before a buffer of that size
        // is allocated.
        if (length > (1u << 24)) break;
        std::string body(length, '\0');
        if (!in.read(body.data(), length) || !in.ignore(4)) break; // the CRC is left unchecked
        if (type != "tEXt") continue;
        // The first zero byte ends the keyword: "Title\0Map" gives ("Title", "Map"). A body
        // without one is skipped.
        const auto zero = body.find('\0');
        if (zero == std::string::npos) continue;
        out.emplace_back(body.substr(0, zero), body.substr(zero + 1));
    }
    error = "is cut short: its chunks end before the image data";
    return false;
}

} // namespace engine
