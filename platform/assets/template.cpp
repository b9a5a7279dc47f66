/*
 * Adds objects to a template and turns PNG bytes into the RGBA pixels of a sprite. Sprite::Decode
 * reads the size from the header, lets stb decode the picture, has CheckPaletteIndices read the
 * raw data a second time, and only then stores the result, so a failure leaves the sprite's old
 * picture in place. The stb implementation is compiled here, and the macro that asks for it may be
 * defined in just one source file of the program.
 */
#include "platform/assets/template.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace engine {

// The template's list owns the object. The returned pointer stays good when the list grows, since
// only the shared pointers move, and lasts while something still owns the object.
GameObject* Template::NewObject(std::string name) {
    auto go = std::make_shared<GameObject>();
    go->SetName(std::move(name));
    GameObject* raw = go.get();
    objects.push_back(std::move(go));
    return raw;
}

namespace {

// PNG stores numbers with the high byte first: 0, 0, 1, 44 gives 300. Widening each byte before
// the shift keeps a high first byte from overflowing an int.
uint32_t PngWord(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Picks whichever of left, above and above-left lies nearest to a + b - c; ties go to a, then b.
// For 10, 20 and 15 the estimate is 15, so c is chosen. The order of ties must match the PNG rule
// or the rows decode wrongly.
int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// stb expands a paletted picture through a 256-entry table of which only the file's entries
// are set, so an index past them would draw whatever the table held. The picture has decoded
// already, so its chunks and data are whole; this reads its indices again and checks each.
bool CheckPaletteIndices(const std::string& bytes, std::string& error) {
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    uint32_t width = 0, height = 0, entries = 0;
    int depth = 0, colourType = 0, interlace = 0;
    std::string data;
    // Starts after the 8-byte signature. The 12 bytes are a chunk's length, type and checksum, and
    // having them in range keeps the subtraction below from wrapping.
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint32_t length = PngWord(d + at);
        if (length > bytes.size() - at - 12) break;
        const std::string_view type(bytes.data() + at + 4, 4);
        const unsigned char* body = d + at + 8;
        if (type == "IHDR" && length >= 13) {
            width = PngWord(body);
            height = PngWord(body + 4);
            depth = body[8];
            colourType = body[9];
            interlace = body[12];
        } else if (type == "PLTE") {
            entries = length / 3;
        } else if (type == "IDAT") {
            // The IDAT chunks are pieces of one zlib stream that may be split anywhere, so they
            // are joined before inflating.
            data.append(reinterpret_cast<const char*>(body), length);
        }
        at += 12 + length;
    }
    // Colour type 3 is the paletted one; others have no indices to check. The depth limits also
    // keep the shifts below in range.
    if (colourType != 3 || depth < 1 || depth > 8) return true;
    int size = 0;
    char* raw = stbi_zlib_decode_malloc(data.data(), static_cast<int>(data.size()), &size);
    if (raw == nullptr) return true; // stb read it; nothing more to say
    const auto* z = reinterpret_cast<const unsigned char*>(raw);
    struct Pass {
        uint32_t x0, y0, dx, dy;
    };
    static constexpr Pass WHOLE[] = {{0, 0, 1, 1}};
    static constexpr Pass ADAM7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    // An interlaced picture is stored as seven smaller ones, each with its own rows and filters; a
    // plain one is a single pass over every pixel.
    const std::span<const Pass> passes =
        interlace ? std::span<const Pass>(ADAM7) : std::span<const Pass>(WHOLE);
    size_t at = 0;
    bool ok = true;
    for (const Pass& pass : passes) {
        // A small picture has no pixels in some passes, and those store no rows. Skipping them
        // also keeps the unsigned subtraction below from wrapping.
        if (pass.x0 >= width || pass.y0 >= height) continue;
        // Rounds up: a width of 10 in the pass starting at 4 with step 8 gives (10 - 4 + 7) / 8 =
        // 1 column.
        const uint32_t w = (width - pass.x0 + pass.dx - 1) / pass.dx;
        const uint32_t h = (height - pass.y0 + pass.dy - 1) / pass.dy;
        const size_t rowBytes = (static_cast<size_t>(w) * static_cast<size_t>(depth) + 7) / 8;
        // The row above the first counts as zeros, and this starts afresh in each pass.
        std::vector<unsigned char> prev(rowBytes, 0), row(rowBytes, 0);
        for (uint32_t y = 0; ok && y < h; ++y) {
            // Data cut short: stb filled the rest in, and what there was has been checked.
            if (at + 1 + rowBytes > static_cast<size_t>(size)) break;
            const int filter = z[at];
            for (size_t i = 0; i < rowBytes; ++i) {
                // The left neighbour is one byte back, as a palette index never takes more than a
                // byte. Filters work on whole bytes, even where a byte packs several pixels.
                const int a = i > 0 ? row[i - 1] : 0, b = prev[i], c = i > 0 ? prev[i - 1] : 0;
                int x = z[at + 1 + i];
                if (filter == 1)
                    x += a;
                else if (filter == 2)
                    x += b;
                else if (filter == 3)
                    x += (a + b) / 2;
                else if (filter == 4)
                    x += Paeth(a, b, c);
                // The cast keeps the sum modulo 256, as PNG filters require: 250 + 10 becomes 4.
                row[i] = static_cast<unsigned char>(x);
            }
            at += 1 + rowBytes;
            for (uint32_t i = 0; i < w; ++i) {
                const size_t bit = static_cast<size_t>(i) * static_cast<size_t>(depth);
                // The leftmost pixel sits in the highest bits. At depth 2, pixel 5 starts at bit
                // 10: byte 1, shifted right by 4 and masked with 3.
                const unsigned index =
                    (row[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & ((1u << depth) - 1);
                if (index >= entries) {
                    error =
                        "uses palette entry " + std::to_string(index) + " at pixel (" +
                        std::to_string(pass.x0 + i * pass.dx) + ", " + std::to_string(pass.y0 + y * pass.dy) +
                        " from the top left), but its palette holds " + std::to_string(entries) + " colours";
                    ok = false;
                    break;
                }
            }
            prev.swap(row);
        }
        if (!ok) break;
    }
    // The loops break instead of returning, so both outcomes come through here and free the
    // buffer.
    STBI_FREE(raw);
    return ok;
}

} // namespace

bool Sprite::Decode(const std::string& bytes, std::string& error) {
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    // stb takes the length as an int, so a larger size is clamped instead of turning negative.
    const int size = static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX));
    int w = 0, h = 0, comp = 0;
    // Reads only the header, so an oversized picture is refused before memory for its pixels is
    // taken.
    if (!stbi_info_from_memory(data, size, &w, &h, &comp)) {
        error = "cannot be read as a PNG picture";
        return false;
    }
    if (w <= 0 || h <= 0 || w > MAX_SIDE || h > MAX_SIDE) {
        error = "expected a picture of at most " + std::to_string(MAX_SIDE) + " x " +
                std::to_string(MAX_SIDE) + " pixels, got " + std::to_string(w) + " x " + std::to_string(h);
        return false;
    }
    // The header alone says little: a file cut short after it decodes to nothing.
    stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &comp, 4);
    if (pixels == nullptr) {
        // stb's own reasons are terse codes; what matters is that the pixels are not all there.
        error = "cannot be decoded as a PNG picture (cut short or corrupt)";
        return false;
    }
    if (!CheckPaletteIndices(bytes, error)) {
        stbi_image_free(pixels);
        return false;
    }
    width = w;
    height = h;
    // Four bytes a pixel because four channels were asked for, whatever `comp` says the file
    // holds: 2 x 3 pixels copy 24 bytes.
    pixels_.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    return true;
}

} // namespace engine
