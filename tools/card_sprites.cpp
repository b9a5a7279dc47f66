// snapfit_cards: draws the card pictures of the pieces and the UI's rounded sprites as PNGs.
//
//   snapfit_cards ASSETS_DIR piece TEMPLATE OUT.png [piece TEMPLATE OUT.png ...]
//   snapfit_cards ASSETS_DIR rounded OUT.png SIZE RADIUS
//
// Paths are under ASSETS_DIR; the drawing itself is tools/card_drawing.h's.

#include "platform/assets/asset_store.h"
#include "platform/world/world.h"
#include "tools/card_drawing.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2) {
        std::cerr
            << "usage: snapfit_cards ASSETS_DIR (piece TEMPLATE OUT.png | rounded OUT.png SIZE RADIUS)...\n";
        return 2;
    }
    engine::World world; // templates load the way the game loads them
    engine::AssetStore::Get().SetRoot(args[0]);
    int status = 0;
    std::string error;
    for (size_t i = 1; i < args.size();) {
        bool ok = true;
        if (args[i] == "piece" && i + 2 < args.size()) {
            ok = snapfit::tools::WriteCard(args[i + 1], args[i + 2], error);
            i += 3;
        } else if (args[i] == "rounded" && i + 3 < args.size()) {
            ok = snapfit::tools::WriteRounded(args[i + 1], std::stoi(args[i + 2]), std::stof(args[i + 3]),
                                              error);
            i += 4;
        } else {
            std::cerr << "snapfit_cards: unexpected \"" << args[i] << "\"\n";
            return 2;
        }
        if (!ok) {
            std::cerr << error << "\n";
            status = 1;
        }
    }
    return status;
}
