#include "app/program.h"

#include "platform/assets/asset_store.h"
#include "platform/log/log.h"
#include "platform/object/world.h"
#include "platform/prefs/prefs.h"
#include "platform/time/time.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <iostream>

namespace snapfit {
namespace {

std::atomic<bool> quitRequested{false};

extern "C" void OnQuitSignal(int) { quitRequested = true; }

constexpr float HEADLESS_FRAME = 1.0f / 60.0f;
constexpr const char* MAIN_SCENE = "scenes/main.json";

std::string DefaultAssetsDir() {
    // An installed tree keeps its assets beside the program; a build uses the source tree's.
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto beside = exe.parent_path() / "assets";
        if (std::filesystem::is_directory(beside / "scenes", ec)) return beside.string();
    }
    return SNAPFIT_DEFAULT_ASSETS;
}

} // namespace

int RunProgram(const Options& o) {
    if (o.help) {
        std::cout << HelpText();
        return 0;
    }
    if (o.version) {
        std::cout << "snapfit " << SNAPFIT_VERSION << "\n";
        return 0;
    }
    if (!o.headless) {
        std::cerr << "snapfit: this build has no window yet; run it with --headless\n";
        return 2;
    }
    if (!o.logFile.empty() && !engine::Log::OpenFile(o.logFile)) {
        std::cerr << "snapfit: cannot open the log file '" << o.logFile << "'\n";
        return 2;
    }
    engine::Screen::Set(o.width ? o.width : engine::Screen::DEFAULT_WIDTH,
                        o.height ? o.height : engine::Screen::DEFAULT_HEIGHT, o.dpi > 0 ? o.dpi : engine::Screen::DEFAULT_DPI);
    engine::Random::Seed(o.seed);
    engine::AssetStore::Get().SetRoot(o.assetsDir.empty() ? DefaultAssetsDir() : o.assetsDir);
    engine::PlayerPrefs::Open(o.prefsPath.empty() ? engine::PlayerPrefs::DefaultPath() : o.prefsPath);

    quitRequested = false;
    std::signal(SIGINT, OnQuitSignal);
    std::signal(SIGTERM, OnQuitSignal);

    int status = 0;
    {
        engine::World world;
        if (!world.LoadScene(MAIN_SCENE)) {
            std::cerr << "snapfit: " << world.LastLoadError() << "\n";
            status = 2;
        } else {
            for (long long frame = 0; !quitRequested && (!o.frames || frame < *o.frames); ++frame)
                world.Step(HEADLESS_FRAME);
            world.Quit();
        }
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    static_cast<void>(engine::Log::OpenFile(""));
    return status;
}

int Main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult parsed = ParseOptions(args);
    if (!parsed.error.empty()) {
        std::cerr << "snapfit: " << parsed.error << "\n";
        return 2;
    }
    return RunProgram(parsed.options);
}

} // namespace snapfit
