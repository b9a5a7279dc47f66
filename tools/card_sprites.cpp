// snapfit_cards: draws the card pictures of the pieces and the UI's rounded sprites as PNGs.
//
//   snapfit_cards ASSETS_DIR piece TEMPLATE OUT.png [--turn DEG] [--short PX] [piece ...]
//   snapfit_cards ASSETS_DIR part MODEL PART OUT.png [--band SHARE] [--turn DEG] [--short PX]
//   snapfit_cards ASSETS_DIR rounded OUT.png SIZE RADIUS
//
// A piece picture is the template's opaque MeshRenderers seen the way the game's camera sees
// them (orthographic, along +z), each shape flat in its own colour with a darker outline, fitted
// into 128 x 128 on white: a piece template shows the piece as it is dragged, a part template
// (no three-quarter turn of its own) shows the part from straight ahead. --turn turns the
// picture in its plane; --short stretches a thin subject's short side to that many pixels
// first (default 40). A part picture shows the object named PART of the model template MODEL in
// its colours, whole, in its place on the model, with the rest of the model pale around and
// behind it; --band shows that much of the model around it (a share of the part's size each
// side). Paths are under ASSETS_DIR. A rounded sprite is a white square with rounded corners on
// transparency, for images tinted by their colour. The drawing is tools/card_drawing.h's.

#include "platform/assets/asset_store.h"
#include "platform/world/world.h"
#include "tools/card_drawing.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

/// Reads the options after a picture's arguments, from args[i] on, into `view`; false, with
/// the reason on standard error, for an unknown option or a bad value.
bool ReadView(const std::vector<std::string>& args, size_t& i, snapfit::tools::CardView& view) {
    while (i < args.size() && args[i].rfind("--", 0) == 0) {
        const std::string& name = args[i];
        float* value = name == "--turn"    ? &view.turn
                       : name == "--short" ? &view.minShort
                       : name == "--band"  ? &view.band
                                           : nullptr;
        if (value == nullptr) {
            std::cerr << "snapfit_cards: unknown option \"" << name << "\"\n";
            return false;
        }
        if (i + 1 >= args.size()) {
            std::cerr << "snapfit_cards: " << name << " needs a number\n";
            return false;
        }
        char* end = nullptr;
        *value = std::strtof(args[i + 1].c_str(), &end);
        if (end == args[i + 1].c_str() || *end != '\0' || !std::isfinite(*value) || *value < -360 ||
            *value > 360 || (value != &view.turn && *value < 0)) {
            std::cerr << "snapfit_cards: " << name
                      << " takes a number (0 or more; a turn from -360 to 360), not \"" << args[i + 1]
                      << "\"\n";
            return false;
        }
        i += 2;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2) {
        std::cerr
            << "usage: snapfit_cards ASSETS_DIR (piece TEMPLATE OUT.png [--turn DEG] [--short PX] | part "
               "MODEL "
               "PART OUT.png [--band SHARE] [--turn DEG] [--short PX] | rounded OUT.png SIZE RADIUS)...\n";
        return 2;
    }
    engine::World world; // templates load the way the game loads them
    engine::AssetStore::Get().SetRoot(args[0]);
    int status = 0;
    std::string error;
    for (size_t i = 1; i < args.size();) {
        bool ok = true;
        if (args[i] == "piece" && i + 2 < args.size()) {
            const std::string path = args[i + 1], out = args[i + 2];
            snapfit::tools::CardView view;
            i += 3;
            if (!ReadView(args, i, view)) return 2;
            ok = snapfit::tools::WriteCard(path, "", view, out, error);
        } else if (args[i] == "part" && i + 3 < args.size()) {
            const std::string path = args[i + 1], part = args[i + 2], out = args[i + 3];
            snapfit::tools::CardView view;
            i += 4;
            if (!ReadView(args, i, view)) return 2;
            ok = snapfit::tools::WriteCard(path, part, view, out, error);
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
