// snapfit_assets: the asset tools' command line (see tools/README.md).

#include "platform/world/world.h"
#include "tools/asset_tools.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Data loads the way the game loads it: with a world in place, for any component
    // whose construction reaches it.
    engine::World world;
    const std::vector<std::string> args(argv + 1, argv + argc);
    return snapfit::tools::RunAssetsTool(args, std::cout, std::cerr);
}
