/*
 * Encodes the image in memory with stb, then writes the file in three pieces: the signature and
 * header chunk, the text chunks built here, and the rest of the encoded bytes. Splicing needs no
 * re-encoding, because each PNG chunk carries its own length and checksum.
 */
#include "platform/render/png.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include "platform/log/log.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {
namespace {

// Bitwise CRC-32 without the final inversion, which the caller applies with ~.
uint32_t Crc(const unsigned char* data, size_t size, uint32_t crc = 0xffffffffu) {
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // The mask is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc;
}

void PutBigEndian(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

} // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba,
              std::string& error, const PngText& text) {
    // Checked before encoding, which reads width * height * 4 bytes: a 2 by 3 image needs exactly
    // 24.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = "cannot write '" + PrintableText(path) + "': the image is empty or the wrong size";
        return false;
    }
    int size = 0;
    unsigned char* png = stbi_write_png_to_mem(rgba.data(), width * 4, width, height, 4, &size);
    if (png == nullptr) {
        error = "cannot write the image file '" + PrintableText(path) + "': out of memory";
        return false;
    }
    // The text chunks go right after the header chunk (8 + 25 bytes), before the image data.
    constexpr size_t AFTER_HEADER = 8 + 4 + 4 + 13 + 4;
    std::string chunks;
    for (const auto& [key, value] : text) {
        std::string body = "tEXt" + key;
        body.push_back('\0');
        body += value;
        // The length counts the data but not the 4-byte type: key "Title" and value "Cup" give 5 +
        // 1 + 3 = 9. The checksum below covers both.
        PutBigEndian(chunks, static_cast<uint32_t>(body.size() - 4));
        chunks += body;
        PutBigEndian(chunks, ~Crc(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
    }
    // Cleared so that an error left by earlier code is not reported as this one's.
    errno = 0;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    const auto* bytes = reinterpret_cast<const char*>(png);
    const size_t rest = static_cast<size_t>(size) - AFTER_HEADER;
    bool written = out != nullptr && std::fwrite(bytes, 1, AFTER_HEADER, out) == AFTER_HEADER &&
                   std::fwrite(chunks.data(), 1, chunks.size(), out) == chunks.size() &&
                   std::fwrite(bytes + AFTER_HEADER, 1, rest, out) == rest;
    STBIW_FREE(png);
    // Buffered bytes may reach the disk only on closing, so a failure here also means the file is
    // incomplete.
    if (out != nullptr && std::fclose(out) != 0) written = false;
    if (!written) {
        // The failing call's errno is the one left.
        error = "cannot write the image file '" + PrintableText(path) +
                "': " + std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

} // namespace engine
