#include "app/program.h"

#include "app/autoplay.h"
#include "app/game_watch.h"
#include "app/replay.h"
#include "app/trace.h"
#include "game/flow/game_manager.h"

#include "platform/app/window.h"
#include "platform/assets/asset_store.h"
#include "platform/log/log.h"
#include "platform/object/world.h"
#include "platform/prefs/prefs.h"
#include "platform/render/png.h"
#include "platform/render/renderer.h"
#include "platform/time/time.h"

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace snapfit {
namespace {

std::atomic<bool> quitRequested{false};

extern "C" void OnQuitSignal(int) { quitRequested = true; }

/// Every frame is this long, in a window too: a run repeats frame for frame, so a recorded
/// session replays, and the window's loop is paced to it.
constexpr float FRAME_TIME = 1.0f / 60.0f;
constexpr int DEFAULT_WINDOW_WIDTH = 450;
constexpr int DEFAULT_WINDOW_HEIGHT = 800;
constexpr const char* MAIN_SCENE = "scenes/main.json";
/// A replay, and the autoplay once it is done, run this many frames past their last touch, so
/// a recorded session and its replay end on the same frame.
constexpr long long SETTLE_FRAMES = 60;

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

/// Waits out the rest of the frame so the window runs at FRAME_TIME a frame in real time
/// (when the display's refresh has not already); a long stall is not caught up.
class FramePacer {
public:
    FramePacer() : next_(SDL_GetPerformanceCounter()) {}
    void Wait() {
        const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        next_ += static_cast<Uint64>(FRAME_TIME * frequency);
        const Uint64 now = SDL_GetPerformanceCounter();
        if (now >= next_) {
            if (static_cast<double>(now - next_) > 0.25 * frequency) next_ = now;
            return;
        }
        SDL_Delay(static_cast<Uint32>(static_cast<double>(next_ - now) * 1000.0 / frequency));
    }

private:
    Uint64 next_;
};

/// SDL's drivers with no display to show frames on, so none to wait for either.
bool NoDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy");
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
    // Inputs are read and outputs created before anything runs, so a bad file changes nothing.
    TouchFeed feed;
    std::string error;
    if (!o.replayPath.empty()) {
        TouchFileResult replay = ReadTouchFile(o.replayPath);
        if (!replay.error.empty()) {
            std::cerr << "snapfit: " << replay.error << "\n";
            return 2;
        }
        for (const TouchLine& t : replay.touches) feed.Queue(t);
    }
    // Both outputs must be creatable before either is truncated.
    for (const auto& [path, what] : {std::pair{o.tracePath, "trace"}, std::pair{o.recordPath, "record"},
                                     std::pair{o.screenshotPath, "screenshot"}}) {
        if (path.empty()) continue;
        std::FILE* probe = std::fopen(path.c_str(), "a");
        if (!probe) {
            std::cerr << "snapfit: cannot write the " << what << " file '" << path << "'\n";
            return 2;
        }
        std::fclose(probe);
    }
    TraceWriter trace;
    if ((!o.tracePath.empty() && !trace.Open(o.tracePath, error)) ||
        (!o.recordPath.empty() && !feed.OpenRecord(o.recordPath, error))) {
        std::cerr << "snapfit: " << error << "\n";
        return 2;
    }
    if (!o.logFile.empty() && !engine::Log::OpenFile(o.logFile)) {
        std::cerr << "snapfit: cannot open the log file '" << o.logFile << "'\n";
        return 2;
    }
    std::unique_ptr<engine::Window> window;
    if (o.headless) {
        engine::Screen::Set(o.width ? o.width : engine::Screen::DEFAULT_WIDTH,
                            o.height ? o.height : engine::Screen::DEFAULT_HEIGHT,
                            o.dpi > 0 ? o.dpi : engine::Screen::DEFAULT_DPI);
    } else {
        window = std::make_unique<engine::Window>();
        if (!window->Open("Snapfit", o.width ? o.width : DEFAULT_WINDOW_WIDTH,
                          o.height ? o.height : DEFAULT_WINDOW_HEIGHT, error)) {
            std::cerr << "snapfit: " << error << " (--headless runs without one)\n";
            return 2;
        }
        engine::Screen::Set(window->DrawableWidth(), window->DrawableHeight(), o.dpi > 0 ? o.dpi : window->Dpi());
    }
    engine::Random::Seed(o.seed);
    engine::AssetStore::Get().SetRoot(o.assetsDir.empty() ? DefaultAssetsDir() : o.assetsDir);
    engine::PlayerPrefs::Open(o.prefsPath.empty() ? engine::PlayerPrefs::DefaultPath() : o.prefsPath);

    quitRequested = false;
    std::signal(SIGINT, OnQuitSignal);
    std::signal(SIGTERM, OnQuitSignal);

    int status = 0;
    std::string autoplayFailure;
    {
        engine::World world;
        if (!world.LoadScene(MAIN_SCENE)) {
            std::cerr << "snapfit: " << world.LastLoadError() << "\n";
            status = 2;
        } else if (o.level && (!GameManager::Instance() || !GameManager::Instance()->PlayerProfile)) {
            std::cerr << "snapfit: option --level needs a scene with a game manager, and " << MAIN_SCENE
                      << " has none\n";
            status = 2;
        } else {
            // The profile is loaded as the scene wakes; the first level is built frames later.
            if (o.level) GameManager::Instance()->PlayerProfile->SetLevel(*o.level);
            // Only a trace or the autoplay needs the watch: a plain run's frame does no more.
            std::unique_ptr<GameWatch> watch;
            if (!o.tracePath.empty() || o.autoplay) watch = std::make_unique<GameWatch>(world);
            if (!o.tracePath.empty()) watch->AddListener(&trace);
            std::unique_ptr<Autoplay> autoplay;
            if (o.autoplay) autoplay = std::make_unique<Autoplay>(*o.autoplay, *watch, feed);
            const bool scripted = autoplay || !o.replayPath.empty();
            std::unique_ptr<engine::Renderer> renderer;
            if (window) {
                const std::filesystem::path assets = engine::AssetStore::Get().Root();
                renderer = std::make_unique<engine::Renderer>(
                    world, std::vector<std::string>{(assets / "fonts").string(), SNAPFIT_SYSTEM_FONTS});
                world.AddSystem(renderer.get());
            }
            const bool paced = window && !NoDisplay();
            FramePacer pacer;
            std::vector<engine::TouchEvent> live;

            long long frame = 0;
            for (; !quitRequested && (!o.frames || frame < *o.frames); ++frame) {
                if (window) {
                    live.clear();
                    if (!window->PollEvents(live)) break;
                    if (window->Resized())
                        engine::Screen::Set(window->DrawableWidth(), window->DrawableHeight(),
                                            o.dpi > 0 ? o.dpi : window->Dpi());
                    // A script plays alone; live touches go through the feed, so --record keeps them.
                    if (!scripted)
                        for (const engine::TouchEvent& e : live)
                            feed.Queue({frame, e.finger, e.phase, e.position.x, e.position.y});
                }
                feed.Feed(frame);
                world.Step(FRAME_TIME);
                if (window) {
                    window->Present();
                    if (paced) pacer.Wait();
                }
                if (watch) watch->AfterFrame();
                if (autoplay) {
                    autoplay->AfterFrame(frame);
                    if (autoplay->Failed()) break;
                }
                // With --frames the run ends there; otherwise a script ends after its last touch.
                if (scripted && !o.frames && (!autoplay || autoplay->Finished()) && feed.Idle() &&
                    frame >= feed.LastFrame() + SETTLE_FRAMES)
                    break;
            }
            if (autoplay && !autoplay->Finished())
                autoplayFailure = std::string(quitRequested ? "quit by a signal" : "the run ended") + " after " +
                                  std::to_string(frame) + " frames with " + std::to_string(autoplay->LevelsWon()) +
                                  " of " + std::to_string(autoplay->Levels()) + " levels won";
            else if (autoplay && autoplay->Failed())
                autoplayFailure = autoplay->Reason();
            if (renderer) {
                // The back buffer is gone once shown: the last frame is drawn again to be read.
                if (!o.screenshotPath.empty()) {
                    renderer->OnDraw();
                    int width = 0, height = 0;
                    const std::vector<unsigned char> pixels = renderer->ReadPixels(width, height);
                    if (!engine::WritePng(o.screenshotPath, width, height, pixels, error)) {
                        std::cerr << "snapfit: " << error << "\n";
                        status = 2;
                    }
                }
                world.RemoveSystem(renderer.get());
                renderer.reset();
            }
            // The quit saves the profile: the watch stays to see it.
            world.Quit();
            autoplay.reset();
            watch.reset();
        }
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (!trace.Close(error) || !feed.CloseRecord(error)) {
        std::cerr << "snapfit: " << error << "\n";
        if (status == 0) status = 2;
    }
    if (status == 0 && !autoplayFailure.empty()) {
        std::cerr << "snapfit: autoplay: " << autoplayFailure << "\n";
        status = 1;
    }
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
