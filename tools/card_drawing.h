#pragma once

// The card pictures of the pieces and the UI's rounded sprite, drawn from data: what
// `snapfit_cards` writes and `snapfit_assets new-level` draws for a new level's cards.

#include <string>
#include <vector>

namespace engine {
class GameObject;
}

namespace snapfit::tools {

/// A card picture's side, in pixels.
constexpr int CARD_SIZE = 128;

/// Draws a piece's card: its MeshRenderers (the root's and its children's) as the game's
/// camera sees them (orthographic, along +z), each shape flat in its colour with a darker
/// outline, fitted into CARD_SIZE x CARD_SIZE on white; RGBA rows, top row first. False with
/// the reason when the piece has no shape to draw.
[[nodiscard]] bool DrawCard(const engine::GameObject& piece, std::vector<unsigned char>& rgba,
                            std::string& error);

/// Loads the piece template at `templatePath` through the asset store and writes its card as
/// a PNG at `outPath`, both under the store's asset folder. False with one line.
[[nodiscard]] bool WriteCard(const std::string& templatePath, const std::string& outPath, std::string& error);

/// Writes a white square of `size` pixels with corners rounded by `radius` on transparency
/// (the sprite UI images tint) at `outPath` under the asset folder.
[[nodiscard]] bool WriteRounded(const std::string& outPath, int size, float radius, std::string& error);

} // namespace snapfit::tools
