#pragma once

// The card pictures of the pieces and the UI's rounded sprite, drawn from data: what
// `snapfit_cards` writes and `snapfit_assets new-level` draws for a new level's cards.

#include <string>
#include <vector>

namespace snapfit::tools {

/// A card picture's side, in pixels.
constexpr int CARD_SIZE = 128;

/// How a picture frames its subject.
struct CardView {
    /// Degrees the picture is turned in its plane, counter-clockwise.
    float turn = 0;
    /// The subject's short side is stretched to at least this many pixels of a full-size
    /// picture before it is turned.
    float minShort = 40;
    /// Context shown around the subject, as a share of the subject's larger side, each side.
    float band = 0;
};

/// Draws a card: the opaque MeshRenderers of the template at `templatePath` (under the asset
/// store's folder) seen the way the game's camera sees them (orthographic, along +z), each
/// shape flat in its own colour with a darker outline, fitted into CARD_SIZE x CARD_SIZE on
/// white. With `part`, the object of that name is the subject, whole and in its colours, and
/// the rest of the template is drawn pale around and behind it. RGBA rows, top row first.
/// False with one line naming the template when it does not load or has nothing to draw.
[[nodiscard]] bool DrawCard(const std::string& templatePath, const std::string& part, const CardView& view,
                            std::vector<unsigned char>& rgba, std::string& error);

/// DrawCard, written as a PNG at `outPath` under the asset folder.
[[nodiscard]] bool WriteCard(const std::string& templatePath, const std::string& part, const CardView& view,
                             const std::string& outPath, std::string& error);

/// Writes a white square of `size` pixels with corners rounded by `radius` on transparency
/// (the sprite UI images tint) at `outPath` under the asset folder.
[[nodiscard]] bool WriteRounded(const std::string& outPath, int size, float radius, std::string& error);

} // namespace snapfit::tools
