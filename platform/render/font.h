#pragma once

#include "platform/base/rect.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// A TrueType font packed into one greyscale atlas at a fixed pixel height, and the layout
/// of labels with it. Covers the characters of FONT_CHARACTERS (font_characters.h: ASCII and
/// the stars) that its file holds; any other character is drawn as '?'.
class Font {
public:
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// Reads and packs the font; false with a one-line error naming the file.
    bool Load(const std::string& path, float pixelHeight, std::string& error);
    bool Loaded() const { return !atlas_.empty(); }
    /// Whether labels draw `c` as itself: it is one of FONT_CHARACTERS and the file has it.
    bool Holds(char32_t c) const;
    /// The characters of FONT_CHARACTERS the file lacks (a font cut down too far), in order.
    const std::u32string& Lacking() const { return lacking_; }

    int AtlasWidth() const { return ATLAS_WIDTH; }
    int AtlasHeight() const { return ATLAS_HEIGHT; }
    /// One byte of coverage a pixel, top row first.
    const std::vector<unsigned char>& Atlas() const { return atlas_; }

    /// Width of one line of `utf8` at line height `size` (the first line only).
    float LineWidth(const std::string& utf8, float size) const;
    /// Appends a quad per visible glyph of `utf8` (lines split at '\n') at line height
    /// `size`, placed in `rect` (y up) as `anchor` says. Texture y runs up: v = 0 is the
    /// atlas's bottom row.
    void Layout(const std::string& utf8, float size, TextAnchor anchor, const Rect& rect, Color color,
                UiMesh& out) const;

private:
    // Room for every packed glyph at the pixel height labels use.
    static constexpr int ATLAS_WIDTH = 2048, ATLAS_HEIGHT = 1024;
    struct Glyphs;
    /// Index of the packed glyph drawn for c.
    int GlyphIndex(char32_t c) const;
    float Advance(int glyph) const;
    float LineWidthOf(std::u32string_view line, float scale) const;

    std::vector<unsigned char> atlas_;
    std::unique_ptr<Glyphs> glyphs_;
    float pixelHeight_ = 0;
    float ascent_ = 0; ///< Pixels above the baseline at pixelHeight_.
    std::u32string lacking_;
};

/// Characters as people read them in a message: "U+2605 U+2606", at most eight and then how
/// many more.
std::string CodePoints(std::u32string_view chars);

/// Decodes UTF-8; a malformed byte becomes U+FFFD.
std::u32string DecodeUtf8(const std::string& utf8);
/// The same into `out`, replacing what it held.
void DecodeUtf8(const std::string& utf8, std::u32string& out);

} // namespace engine
