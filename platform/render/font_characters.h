#pragma once

// The characters labels are drawn with, in one table: the font packs these and no others (any
// other character is drawn as '?'), and the browser build cuts its fonts down to them
// (web/CMakeLists.txt reads the rows below, one `{0xFIRST, 0xLAST},` a line), so a text the
// native window draws is never missing in the browser.

namespace engine {

struct CharacterRange {
    char32_t first;
    char32_t last; ///< included
};

// Only what the game's texts use: every glyph is part of the browser's download. A text that needs
// another character fails the glyph test (tests/app/glyphs_test.cpp) until it is added here.
inline constexpr CharacterRange FONT_CHARACTERS[] = {
    {0x0020, 0x007E}, // ASCII
    {0x2605, 0x2606}, // the win banner's stars, filled and empty
};

/// Whether `c` is in FONT_CHARACTERS.
constexpr bool FontDraws(char32_t c) {
    for (const CharacterRange& r : FONT_CHARACTERS)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

} // namespace engine
