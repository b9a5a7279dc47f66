/*
 * Checks a font file, packs its characters into one atlas with stb_truetype, and lays labels out
 * as textured quads. Load fills the ranges of FONT_CHARACTERS back to back into one glyph array,
 * and GlyphIndex walks the same ranges in the same order to find a character again, so the two
 * must agree. Layout decodes the text, splits it into lines and places each glyph by its packed
 * metrics, scaled from the packed pixel height to the asked size. Measuring and drawing share the
 * same advances, so alignment matches what is drawn.
 */
#include "platform/render/font.h"

#include "platform/base/file_bytes.h"
#include "platform/render/font_characters.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace engine {
namespace {

int CountOf(const CharacterRange& r) { return static_cast<int>(r.last - r.first) + 1; }

// Does no bounds check of its own: the caller makes sure `at + bytes` lies within the file.
uint32_t BigEndian(const std::vector<unsigned char>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | b[at + static_cast<size_t>(i)];
    return v;
}

/// The font reader trusts the file's table directory; this checks it first, so a broken or
/// cut-short file is refused instead of read out of bounds: a TrueType or OpenType header,
/// every table inside the file, and the tables glyphs are drawn from present.
bool TableDirectoryIsSound(const std::vector<unsigned char>& ttf) {
    if (ttf.size() < 12) return false;
    const uint32_t tag = BigEndian(ttf, 0, 4);
    if (tag != 0x00010000 && tag != 0x74727565 /* true */ && tag != 0x4F54544F /* OTTO */) return false;
    const size_t tables = BigEndian(ttf, 4, 2);
    // A 12-byte header, then 16 bytes a table: 10 tables need 172 bytes. Tested before the loop,
    // whose reads rely on it.
    if (12 + 16 * tables > ttf.size()) return false;
    int required = 0;
    for (size_t i = 0; i < tables; ++i) {
        const size_t entry = 12 + 16 * i;
        // Held in 64 bits, so the sum of two large 32-bit values cannot wrap round and pass the
        // size test.
        const uint64_t offset = BigEndian(ttf, entry + 8, 4), length = BigEndian(ttf, entry + 12, 4);
        if (offset + length > ttf.size()) return false;
        const std::string name(ttf.begin() + static_cast<long>(entry),
                               ttf.begin() + static_cast<long>(entry) + 4);
        for (const char* needed : {"cmap", "head", "hhea", "hmtx", "maxp"})
            if (name == needed) ++required;
    }
    return required == 5;
}

} // namespace

std::string CodePoints(std::u32string_view chars) {
    constexpr size_t SHOWN = 8;
    std::string out;
    for (size_t i = 0; i < chars.size() && i < SHOWN; ++i) {
        // By hand: the browser build links no printf.
        std::string hex;
        // Takes the lowest digit first, hence the insert at the front, and pads to four: 0x41
        // becomes 0041.
        for (auto v = static_cast<uint32_t>(chars[i]); v != 0 || hex.size() < 4; v >>= 4)
            hex.insert(hex.begin(), "0123456789ABCDEF"[v & 0xF]);
        out += (i ? " U+" : "U+") + hex;
    }
    if (chars.size() > SHOWN) out += " and " + std::to_string(chars.size() - SHOWN) + " more";
    return out;
}

std::u32string DecodeUtf8(const std::string& utf8) {
    std::u32string out;
    DecodeUtf8(utf8, out);
    return out;
}

void DecodeUtf8(const std::string& utf8, std::u32string& out) {
    out.clear();
    // One slot a byte is always enough, since each character pushed uses up at least one byte.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte's top bits tell how many bytes follow: 0xE2 >> 4 is 14, so two. A stray
        // continuation byte gives -1.
        const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= utf8.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits. E2 98 85 starts as 2, becomes 0x98 after the second
        // byte and 0x2605 after the third.
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
            if ((n & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (n & 0x3F);
        }
        // Moves on by one byte, not the whole sequence, so a good character right after a broken
        // lead byte is still decoded.
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<size_t>(extra) + 1;
    }
}

struct Font::Glyphs {
    std::vector<stbtt_packedchar> packed;
};

// Defined here, where Glyphs is complete, as the unique_ptr needs that to delete it.
Font::Font() = default;
Font::~Font() = default;

bool Font::Load(const std::string& path, float pixelHeight, std::string& error) {
    std::string file;
    // An unreadable file counts as an empty one, which the header check refuses with the same
    // message.
    if (!ReadFileBytes(path, file)) file.clear();
    std::vector<unsigned char> ttf(file.begin(), file.end());
    stbtt_fontinfo info;
    if (!TableDirectoryIsSound(ttf) || !stbtt_InitFont(&info, ttf.data(), 0)) {
        error = path + ": not a readable TrueType font";
        return false;
    }
    int count = 0;
    for (const CharacterRange& r : FONT_CHARACTERS) count += CountOf(r);
    // Built in locals and moved into the members after the last check, so a failed load leaves an
    // earlier font as it was.
    std::vector<unsigned char> atlas(static_cast<size_t>(ATLAS_WIDTH) * ATLAS_HEIGHT);
    std::vector<stbtt_packedchar> glyphs(static_cast<size_t>(count));
    std::vector<stbtt_pack_range> ranges;
    int offset = 0;
    std::u32string lacking;
    for (const CharacterRange& r : FONT_CHARACTERS) {
        stbtt_pack_range pr{};
        pr.font_size = pixelHeight;
        pr.first_unicode_codepoint_in_range = static_cast<int>(r.first);
        pr.num_chars = CountOf(r);
        // Points into `glyphs`, which already has its full size and must not grow before packing
        // has written through these pointers.
        pr.chardata_for_range = glyphs.data() + offset;
        ranges.push_back(pr);
        offset += CountOf(r);
        for (char32_t c = r.first; c <= r.last; ++c)
            if (stbtt_FindGlyphIndex(&info, static_cast<int>(c)) == 0) lacking.push_back(c);
    }
    stbtt_pack_context pack;
    if (!stbtt_PackBegin(&pack, atlas.data(), ATLAS_WIDTH, ATLAS_HEIGHT, 0, 2, nullptr)) {
        error = path + ": cannot start packing its glyphs";
        return false;
    }
    // Twice across for crisper edges as labels move sideways; mipmaps handle smaller sizes.
    stbtt_PackSetOversampling(&pack, 2, 1);
    // A glyph the font lacks packs as empty; only running out of room fails.
    const int packed =
        stbtt_PackFontRanges(&pack, ttf.data(), 0, ranges.data(), static_cast<int>(ranges.size()));
    stbtt_PackEnd(&pack);
    if (!packed) {
        error = path + ": its glyphs do not fit the atlas at " + std::to_string(pixelHeight) + " px";
        return false;
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    ascent_ = static_cast<float>(ascent) * stbtt_ScaleForPixelHeight(&info, pixelHeight);
    pixelHeight_ = pixelHeight;
    lacking_ = std::move(lacking);
    atlas_ = std::move(atlas);
    glyphs_ = std::make_unique<Glyphs>(Glyphs{std::move(glyphs)});
    return true;
}

// The first range holds 95 characters, so U+2605 gets index 95. The final fallback, 31, is '?'
// counted from the space that opens the table.
int Font::GlyphIndex(char32_t c) const {
    // A character the file lacks would pack as nothing, and a label would lose it unseen.
    if (!lacking_.empty() && lacking_.find(c) != std::u32string::npos) c = U'?';
    int offset = 0;
    for (const CharacterRange& r : FONT_CHARACTERS) {
        if (c >= r.first && c <= r.last) return offset + static_cast<int>(c - r.first);
        offset += CountOf(r);
    }
    return '?' - ' ';
}

// Before a load `lacking_` is empty, so without the Loaded test the answer would be yes.
bool Font::Holds(char32_t c) const {
    return Loaded() && FontDraws(c) && lacking_.find(c) == std::u32string::npos;
}

// Needs a loaded font, as `glyphs_` is null before; LineWidth and Layout test that first.
float Font::Advance(int glyph) const { return glyphs_->packed[static_cast<size_t>(glyph)].xadvance; }

float Font::LineWidthOf(std::u32string_view line, float scale) const {
    float w = 0;
    for (char32_t c : line) w += Advance(GlyphIndex(c)) * scale;
    return w;
}

float Font::LineWidth(const std::string& utf8, float size) const {
    if (!Loaded()) return 0;
    std::u32string text = DecodeUtf8(utf8);
    // Without a line break find gives npos, and substr then keeps the whole text.
    text = text.substr(0, text.find(U'\n'));
    return LineWidthOf(text, size / pixelHeight_);
}

void Font::Layout(const std::string& utf8, float size, TextAnchor anchor, const Rect& rect, Color color,
                  UiMesh& out) const {
    if (!Loaded() || size <= 0) return;
    const float scale = size / pixelHeight_;
    // Every label is laid out every frame it is drawn: its text is decoded into a buffer kept
    // between calls, and its lines are views of it.
    thread_local std::u32string text;
    DecodeUtf8(utf8, text);
    const std::u32string_view all(text);
    const size_t lineCount = 1 + static_cast<size_t>(std::count(all.begin(), all.end(), U'\n'));
    const int a = static_cast<int>(anchor);
    // Relies on the anchors being numbered row by row: 5 gives column 2, row 1, so right and
    // middle.
    const int column = a % 3, row = a / 3; // left/centre/right, upper/middle/lower
    const float blockHeight = size * static_cast<float>(lineCount);
    // With y up, two lines of size 20 centred in a rect 100 high start 70 above its bottom,
    // leaving 30 free on either side.
    const float top = row == 0   ? rect.y + rect.height
                      : row == 1 ? rect.y + (rect.height + blockHeight) * 0.5f
                                 : rect.y + blockHeight;
    size_t start = 0;
    for (size_t i = 0; i < lineCount; ++i) {
        // The last line has no break after it, so npos is cut to the text's length.
        const size_t end = std::min(all.find(U'\n', start), all.size());
        const std::u32string_view line = all.substr(start, end - start);
        start = end + 1;
        const float width = LineWidthOf(line, scale);
        float pen = column == 0   ? rect.x
                    : column == 1 ? rect.x + (rect.width - width) * 0.5f
                                  : rect.x + rect.width - width;
        // The line box is `size` tall; the glyphs' ascent sits at its top.
        const float baseline = top - static_cast<float>(i) * size - ascent_ * scale;
        for (char32_t c : line) {
            const int index = GlyphIndex(c);
            float x = 0, y = 0;
            stbtt_aligned_quad q;
            // x and y start at 0 for each glyph because `pen` keeps the scaled position instead.
            // The quad's y runs down, so it is subtracted from the baseline and y1 becomes the
            // lower edge.
            stbtt_GetPackedQuad(glyphs_->packed.data(), ATLAS_WIDTH, ATLAS_HEIGHT, index, &x, &y, &q, 0);
            if (q.x1 > q.x0 && q.y1 > q.y0) {
                const Rect quad = Rect::MinMax({pen + q.x0 * scale, baseline - q.y1 * scale},
                                               {pen + q.x1 * scale, baseline - q.y0 * scale});
                out.AddQuad(quad, color, Rect::MinMax({q.s0, 1.0f - q.t1}, {q.s1, 1.0f - q.t0}));
            }
            pen += Advance(index) * scale;
        }
    }
}

} // namespace engine
