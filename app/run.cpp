#include "app/run.h"

#include "app/autoplay.h"
#include "app/game_watch.h"
#include "app/live_reload.h"
#include "app/movie.h"
#include "app/touch_feed.h"
#include "app/trace_writer.h"
#include "game/flow/game_manager.h"
#include "game/ui/hand_controller.h"

#include "platform/app/frame_pacer.h"
#include "platform/app/window.h"
#include "platform/assets/asset_store.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/wav_writer.h"
#include "platform/debug/debug_view.h"
#include "platform/log/log.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/png.h"
#include "platform/render/renderer.h"
#include "platform/time/random.h"
#include "platform/time/reduced_motion.h"
#include "platform/time/screen.h"
#include "platform/time/time.h"
#include "platform/world/world.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

namespace snapfit {
namespace {

/// Prints one line of the program's own to standard error, after what standard output holds so
/// far (as std::cerr would; the program uses no iostreams, which the browser would carry).
void SayError(const std::string& line) {
    std::fflush(stdout);
    const std::string text = "snapfit: " + line + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

std::atomic<bool> quitRequested{false};

extern "C" void OnQuitSignal(int) { quitRequested = true; }

/// Each ends the run in order, saving: an interrupt, a kill asked for, a closed terminal.
constexpr int QUIT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

constexpr const char* MAIN_SCENE = "scenes/main.json";
/// A replay, and the autoplay once it is done, run this many frames past their last touch, so
/// a recorded session and its replay end on the same frame.
constexpr long long SETTLE_FRAMES = 60;

/// Where the assets are looked for without --assets, in order: beside the program (a build
/// tree links its checkout's there; a portable copy keeps them so), then the installed layout's
/// (<prefix>/bin/snapfit with <prefix>/share/snapfit/assets), then a game's as Debian lays it
/// out (<prefix>/games/snapfit with <prefix>/share/games/snapfit/assets). Never a path fixed at
/// build time, so a moved checkout or an installed copy finds its own.
std::vector<std::filesystem::path> AssetFolders() {
#ifdef __EMSCRIPTEN__
    return {SNAPFIT_DEFAULT_ASSETS}; // the page's file system
#else
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const auto bin = exe.parent_path();
    const auto share = bin.parent_path() / "share";
    return {bin / "assets", share / "snapfit" / "assets", share / "games" / "snapfit" / "assets"};
#endif
}

/// Sets up a replay as its recording was made: the screen, density, level and seed the header
/// names, wherever the command line gave none; where it gave another, that wins, with a warning,
/// since the replay may then play out otherwise.
void ApplyRecordHeader(const RecordHeader& h, const std::string& path, Options& o) {
    std::string differs;
    const auto note = [&differs](const std::string& what) {
        differs += (differs.empty() ? "" : ", ") + what;
    };
    if (h.version != SNAPFIT_VERSION)
        note("made by snapfit " + engine::PrintableText(h.version) + ", this is " + SNAPFIT_VERSION);
    if (o.width == 0 && o.height == 0) {
        o.width = h.width;
        o.height = h.height;
    } else if (o.width != h.width || o.height != h.height) {
        note("screen " + std::to_string(h.width) + "x" + std::to_string(h.height) + ", --size " +
             std::to_string(o.width) + "x" + std::to_string(o.height));
    }
    if (o.dpi <= 0)
        o.dpi = h.dpi;
    else if (o.dpi != h.dpi)
        note("dpi " + std::to_string(h.dpi) + ", --dpi " + std::to_string(o.dpi));
    if (!o.level)
        o.level = h.level;
    else if (*o.level != h.level)
        note("level " + std::to_string(h.level) + ", --level " + std::to_string(*o.level));
    if (!o.seed)
        o.seed = h.seed;
    else if (*o.seed != h.seed)
        note("seed " + std::to_string(h.seed) + ", --seed " + std::to_string(*o.seed));
    if (!differs.empty())
        engine::Log::Warning("replay file '" + engine::PrintableText(path) + "' was recorded otherwise (" +
                             differs + "): it may not play the same");
}

} // namespace

struct Run::State {
    explicit State(const Options& options) : o(options) {}

    /// The command line, with what a replayed recording's header sets where it gave nothing.
    Options o;
    int status = 0;
    // What has been set up, so Finish undoes exactly that.
    bool signalsSet = false;
    bool running = false;                               // the scene is loaded and frames may run
    bool ended = false;                                 // the last frame has run
    std::optional<HandController::Settings> handBefore; // the overlay's settings this run replaced
    std::optional<bool> motionBefore;                   // the reduced-motion switch this run replaced

    // Declared in the order they are made: they go in reverse.
    TouchFeed feed;
    TraceWriter trace;
    engine::WavWriter wav;
    std::unique_ptr<engine::AudioDevice> device;
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<GameWatch> watch;
#ifndef __EMSCRIPTEN__
    std::unique_ptr<LiveReload> reload; // --watch: the browser's files never change
#endif
    std::unique_ptr<Autoplay> autoplay;
    std::unique_ptr<engine::Renderer> renderer;
    std::vector<std::string> fontFolders;
#ifndef __EMSCRIPTEN__
    std::optional<engine::FramePacer> pacer;
#endif
    std::unique_ptr<MovieWriter> movie;
    bool scripted = false;
    bool paced = false;
    bool soundTried = false; // the sound device was opened, or failed to
    std::vector<engine::TouchEvent> live;
    std::vector<engine::InputEvent> liveInput;
    long long frame = 0;

    /// (Re)makes the renderer in the window's current GL context, in place of any old one.
    void MakeRenderer() {
        if (renderer) world->RemoveSystem(renderer.get());
        renderer.reset();
        renderer = std::make_unique<engine::Renderer>(*world, fontFolders);
        world->AddSystem(renderer.get());
    }

    /// Adds the frame just drawn to the movie (the capture frame alone with --movie-crop);
    /// false after reporting a failure, which ends the run with status 2.
    bool AddMovieFrame() {
        int width = 0, height = 0;
        std::vector<unsigned char> pixels = renderer->ReadPixels(width, height);
        if (o.movieCrop) {
            const engine::Rect crop =
                HandController::FrameRectFor(width, height, {o.frameWidth, o.frameHeight});
            // A frame wider than the screen keeps the screen's width.
            const int left = std::max(0, static_cast<int>(crop.x));
            const int right = std::min(width, static_cast<int>(crop.x + crop.width));
            if (right > left && (left > 0 || right < width)) {
                std::vector<unsigned char> cut(static_cast<size_t>(right - left) *
                                               static_cast<size_t>(height) * 4);
                for (int y = 0; y < height; ++y)
                    std::copy_n(pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) +
                                                 static_cast<size_t>(left)) *
                                                    4,
                                static_cast<size_t>(right - left) * 4,
                                cut.data() + static_cast<size_t>(y) * static_cast<size_t>(right - left) * 4);
                pixels = std::move(cut);
                width = right - left;
            }
        }
        std::string error;
        if (movie->AddFrame(width, height, pixels, error)) return true;
        SayError(error);
        status = 2;
        return false;
    }

    /// --help and --version print their text and end the run before it starts: true then.
    bool PrintText() const {
        if (o.help) {
            std::fputs(HelpText().c_str(), stdout);
            return true;
        }
        if (o.version) {
            std::fputs("snapfit " SNAPFIT_VERSION "\n", stdout);
            return true;
        }
        return false;
    }

    /// Queues a replay's touches and other input and sets the run up as its recording was made.
    bool ReadReplay() {
        if (o.replayPath.empty()) return true;
        TouchFileResult replay = ReadTouchFile(o.replayPath);
        if (!replay.error.empty()) return Fail(replay.error);
        for (const TouchLine& t : replay.touches) feed.Queue(t);
        for (const InputLine& i : replay.inputs) feed.Queue(i);
        if (replay.header) ApplyRecordHeader(*replay.header, o.replayPath, o);
        return true;
    }

    /// Opens every output file the command line names (and the log file).
    bool OpenOutputs() {
        // Each must be creatable before any is truncated ("-" is standard output, always there).
        for (const auto& [path, what] :
             {std::pair{o.tracePath, "trace"}, std::pair{o.recordPath, "record"},
              std::pair{o.screenshotPath, "screenshot"}, std::pair{o.wavPath, "WAV"}}) {
            if (path.empty() || path == "-") continue;
            errno = 0;
            std::FILE* probe = std::fopen(path.c_str(), "a");
            if (!probe)
                return Fail(std::string("cannot write the ") + what + " file '" +
                            engine::PrintableText(path) + "': " + std::strerror(errno != 0 ? errno : EIO));
            std::fclose(probe);
        }
        std::string error;
        if ((!o.tracePath.empty() && !trace.Open(o.tracePath, error)) ||
            (!o.recordPath.empty() && !feed.OpenRecord(o.recordPath, error)) ||
            (!o.wavPath.empty() && !wav.Open(o.wavPath, error)))
            return Fail(error);
        if (!o.moviePath.empty()) {
            movie = std::make_unique<MovieWriter>();
            if (!movie->Open(o.moviePath, error)) return Fail(error);
        }
        if (!o.logFile.empty() && !engine::Log::OpenFile(o.logFile, error)) return Fail(error);
        return true;
    }

    /// The screen the game lays itself out on: headless a size in numbers, else the window's.
    bool OpenScreen() {
        if (o.headless) {
            engine::Screen::Set(o.width ? o.width : engine::Screen::DEFAULT_WIDTH,
                                o.height ? o.height : engine::Screen::DEFAULT_HEIGHT,
                                o.dpi > 0 ? o.dpi : engine::Screen::DEFAULT_DPI);
            return true;
        }
        window = std::make_unique<engine::Window>();
        std::string error;
        // SDL's reasons echo what it was given (SDL_VIDEODRIVER's value, say): escaped like any echo.
        if (!window->Open("Snapfit", o.width ? o.width : Options::DEFAULT_WINDOW_WIDTH,
                          o.height ? o.height : Options::DEFAULT_WINDOW_HEIGHT, error))
            return Fail(error.find("--headless") == std::string::npos
                            ? engine::PrintableText(error) + " (--headless runs without one)"
                            : engine::PrintableText(error));
        if (o.fullscreen) window->SetFullscreen(true);
        engine::Screen::Set(window->DrawableWidth(), window->DrawableHeight(),
                            o.dpi > 0 ? o.dpi : window->Dpi());
        return true;
    }

    /// The asset folder: the one named, else the first of AssetFolders that holds scenes.
    bool FindAssets() {
        std::string assetRoot = o.assetsDir;
        if (assetRoot.empty()) {
            std::string tried;
            for (const auto& folder : AssetFolders()) {
                std::error_code ec;
                if (std::filesystem::is_directory(folder / "scenes", ec)) {
                    assetRoot = folder.string();
                    break;
                }
                tried += (tried.empty() ? "" : ", ") + engine::PrintableText(folder.string());
            }
            if (assetRoot.empty())
                return Fail("no asset folder found (looked in " + (tried.empty() ? "no folder" : tried) +
                            "): name one with --assets DIR");
        }
        engine::AssetStore::Get().SetRoot(assetRoot);
        // A missing icon costs the desktop its picture, nothing more.
        std::string error;
        if (window && !window->SetIcon((std::filesystem::path(assetRoot) / "icon.png").string(), error))
            engine::Log::Warning(engine::PrintableText(error)); // it names the --assets folder as given
        return true;
    }

    /// Opens the preference store, held for the whole run: a second instance on the same file
    /// would write over this one's progress.
    bool OpenPrefs() {
        // An automated run plays levels no player played: unless a store is named, it keeps its
        // values in memory and never moves a player's saved level.
        const bool automated = o.autoplay || !o.replayPath.empty();
        std::string path = o.prefsPath;
        if (path.empty() && !automated) {
            path = engine::PlayerPrefs::DefaultPath();
            // Never a folder the game happens to be started from: the player did not ask for it.
            if (path.empty())
                engine::Log::Warning(
                    "no home folder (neither XDG_DATA_HOME nor HOME names an absolute "
                    "folder): the level is kept for this run only; --prefs FILE names a file to save it in");
        }
        std::string error;
        if (!engine::PlayerPrefs::Open(path, error)) return Fail(error);
        return true;
    }

    /// From here on Finish has something to undo.
    void CatchQuitSignals() {
        quitRequested = false;
        for (int signal : QUIT_SIGNALS) std::signal(signal, OnQuitSignal);
        signalsSet = true;
    }

    /// The hand overlay's process-wide settings, read as it starts, and the reduced-motion
    /// switch; Finish puts back the ones this run found, so runs in one process do not leak
    /// into each other.
    void SetHandOverlay() {
        handBefore = HandController::CurrentSettings();
        HandController::ApplySettings({.isShowHand = o.hand,
                                       .isHandShadow = o.handShadow,
                                       .isHandFollowMouse = o.handFollowMouse,
                                       .handOffset = {o.handOffsetX, o.handOffsetY},
                                       .handRotation = o.handRotation,
                                       .isFrame16x9 = o.frame16x9,
                                       .frameSize = {o.frameWidth, o.frameHeight},
                                       .handType = o.handType});
        // Read as effects are made, so set before the scene wakes; put back like the overlay's.
        motionBefore = engine::ReducedMotion::On();
        engine::ReducedMotion::Set(o.reduceMotion);
    }

    /// The sound of this run starts at its game time 0, on its own voices. A machine with no
    /// sound device plays silently; a headless run opens none. In the browser the device waits
    /// for the page's first touch or key (Run::StartSound): a page's sound may start only then.
    void StartAudio() {
        engine::Audio& audio = engine::Audio::Get();
        audio.SetMuted(o.mute);
        if (wav.IsOpen()) audio.AddSink(&wav);
        if (!window) return;
#ifndef __EMSCRIPTEN__
        OpenSoundDevice();
#endif
        window->SetKeyListener([](char key) {
            if (key == 'm') engine::Audio::Get().ToggleMute();
        });
    }

    /// Opens the sound device, once a run: a failed one is said once and not tried again.
    void OpenSoundDevice() {
        if (!window || soundTried) return;
        soundTried = true;
        device = std::make_unique<engine::AudioDevice>();
        std::string why;
        if (device->Open(why)) {
            engine::Audio::Get().AddSink(device.get());
        } else {
            engine::Log::Warning(why + ": the game plays silently");
            device.reset();
        }
    }

    /// The world with the main scene, from the run's seed, at the level asked for.
    bool SetUpWorld() {
        engine::Random::Seed(o.seed.value_or(Options::DEFAULT_SEED));
        world = std::make_unique<engine::World>();
        engine::Audio::Get().Reset(engine::Time::Now()); // the new world's clock
        if (!world->LoadScene(MAIN_SCENE)) return Fail(world->LastLoadError());
        if (o.level && (!GameManager::Instance() || !GameManager::Instance()->PlayerProfile))
            return Fail(std::string("option --level needs a scene with a game manager, and ") + MAIN_SCENE +
                        " has none");
        // The profile is loaded as the scene wakes; the first level is built frames later.
        // It is this run's start, not a change the player made: saved at the first change, pause
        // or quit like any other (the option's range is the profile's).
        if (o.level) GameManager::Instance()->PlayerProfile->GameLevel = *o.level;
        if (o.debug) engine::DebugView::Of(*world).SetOn(true);
        return true;
    }

    /// What follows the game: the record's header, the trace, the autoplay.
    void StartWatching() {
        if (!o.recordPath.empty()) {
            const GameManager* gm = GameManager::Instance();
            feed.WriteHeader({SNAPFIT_VERSION, engine::Screen::Width(), engine::Screen::Height(),
                              engine::Screen::Dpi(),
                              gm && gm->PlayerProfile ? gm->PlayerProfile->GameLevel : o.level.value_or(0),
                              o.seed.value_or(Options::DEFAULT_SEED)});
        }
        // Only a trace or the autoplay needs the watch: a plain run's frame does no more.
        if (!o.tracePath.empty() || o.autoplay) watch = std::make_unique<GameWatch>(*world);
        if (!o.tracePath.empty()) watch->AddListener(&trace);
        if (o.autoplay) autoplay = std::make_unique<Autoplay>(*o.autoplay, *watch, feed);
#ifndef __EMSCRIPTEN__
        if (o.watch) {
            reload = std::make_unique<LiveReload>(*world, MAIN_SCENE);
            if (!o.tracePath.empty()) reload->AddListener(&trace);
        }
#endif
        scripted = autoplay || !o.replayPath.empty();
    }

    /// The renderer in the window, and how the frames are paced.
    void StartDrawing() {
        if (window) {
            const std::filesystem::path assets = engine::AssetStore::Get().Root();
            fontFolders = {(assets / "fonts").string()};
#ifdef SNAPFIT_SYSTEM_FONTS
            fontFolders.emplace_back(SNAPFIT_SYSTEM_FONTS);
#endif
            MakeRenderer();
            // Going to the background saves the game as a pause does; it comes between frames.
            window->SetPauseListener([w = world.get()](bool paused) { w->Pause(paused); });
        }
        // A movie takes every frame as it comes: its time is the frames', not the clock's.
        paced = window && window->ShowsFrames() && !movie;
#ifndef __EMSCRIPTEN__
        pacer.emplace(FRAME_TIME);
#endif
    }

    /// Fails the start with a one-line message.
    bool Fail(const std::string& message) {
        SayError(message);
        status = 2;
        return false;
    }
};

Run::Run(const Options& options) : s_(std::make_unique<State>(options)) {}

Run::~Run() {
    // A run dropped mid-way still ends in order: the world goes before what it points at.
    if (s_->signalsSet) static_cast<void>(Finish());
}

void Run::RequestQuit() { quitRequested = true; }

void Run::StartSound() {
    if (s_->running) s_->OpenSoundDevice();
}

bool Run::Start() {
    State& s = *s_;
    if (s.PrintText()) return false;
    // Inputs are read and outputs created before anything runs, so a bad file changes nothing.
    if (!s.ReadReplay() || !s.OpenOutputs() || !s.OpenScreen() || !s.FindAssets() || !s.OpenPrefs())
        return false;
    s.CatchQuitSignals();
    s.SetHandOverlay();
    s.StartAudio();
    if (!s.SetUpWorld()) return false;
    s.StartWatching();
    s.StartDrawing();
    s.running = true;
    return true;
}

bool Run::Step() {
    State& s = *s_;
    const Options& o = s.o;
    if (!s.running || s.ended) return false;
    // With --frames the run ends there; a quit asked for ends it before the next frame.
    if (quitRequested || (o.frames && s.frame >= *o.frames)) {
        s.ended = true;
        return false;
    }
    const long long frame = s.frame;
    if (s.window) {
        s.live.clear();
        s.liveInput.clear();
        if (!s.window->PollEvents(s.live, s.liveInput)) {
            s.ended = true;
            return false;
        }
        // Everything the renderer had in the old context is gone with it.
        if (s.window->ContextRestored()) s.MakeRenderer();
        if (s.window->DebugKeyPressed()) engine::DebugView::Of(*s.world).Toggle();
        if (s.window->Resized())
            engine::Screen::Set(s.window->DrawableWidth(), s.window->DrawableHeight(),
                                o.dpi > 0 ? o.dpi : s.window->Dpi());
        // A script plays alone; live input goes through the feed, so --record keeps it and a
        // replay of the record feeds the same.
        if (!s.scripted) {
            for (const engine::TouchEvent& e : s.live)
                s.feed.Queue({frame, e.finger, e.phase, e.position.x, e.position.y});
            for (engine::InputEvent& e : s.liveInput) {
                e.frame = -1;
                s.feed.Queue(InputLine{frame, std::move(e)});
            }
        }
    }
    s.feed.Feed(frame);
    s.world->Step(FRAME_TIME);
    // The frame's sound: what its step started, from its own time to the next frame's.
    engine::Audio::Get().MixUntil(engine::Time::Now() + FRAME_TIME);
    if (s.window) {
        // Read before it is shown: the back buffer is gone after.
        if (s.movie && !s.AddMovieFrame()) {
            s.ended = true;
            return false;
        }
        s.window->Present();
#ifndef __EMSCRIPTEN__
        if (s.paced)
            s.pacer->Wait();
        else
            s.renderer
                ->Finish(); // with no display nothing retires the frames: the driver would queue them all
#endif
    }
#ifndef __EMSCRIPTEN__
    // Between frames: a scene reloaded now is the next frame's.
    if (s.reload) s.reload->AfterFrame();
#endif
    if (s.watch) s.watch->AfterFrame();
    if (s.autoplay) {
        s.autoplay->AfterFrame(frame);
        if (s.autoplay->Failed()) {
            s.ended = true;
            return false;
        }
    }
    // Without --frames a script ends after its last touch.
    if (s.scripted && !o.frames && (!s.autoplay || s.autoplay->Finished()) && s.feed.Idle() &&
        frame >= s.feed.LastFrame() + SETTLE_FRAMES) {
        s.ended = true;
        return false;
    }
    ++s.frame;
    return true;
}

int Run::Finish() {
    State& s = *s_;
    const Options& o = s.o;
    // A start that failed before the scene ran leaves its files to close themselves; the log
    // is the process's, and the next run must not write into this one's file.
    if (!s.signalsSet) {
        if (!engine::Log::CloseFile()) s.status = 2;
        return s.status;
    }
    std::string error;
    std::string autoplayFailure;
    if (s.running) {
        if (s.autoplay && !s.autoplay->Finished())
            autoplayFailure = std::string(quitRequested ? "quit by a signal" : "the run ended") + " after " +
                              std::to_string(s.frame) + " frames with " +
                              std::to_string(s.autoplay->LevelsWon()) + " of " +
                              std::to_string(s.autoplay->Levels()) + " levels won";
        else if (s.autoplay && s.autoplay->Failed())
            autoplayFailure = s.autoplay->Reason();
        if (s.window) {
            s.window->SetPauseListener({});
            s.window->SetKeyListener({});
        }
        if (s.renderer) {
            // The back buffer is gone once shown: the last frame is drawn again to be read.
            if (!o.screenshotPath.empty()) {
                s.renderer->OnDraw();
                int width = 0, height = 0;
                const std::vector<unsigned char> pixels = s.renderer->ReadPixels(width, height);
                if (!engine::WritePng(o.screenshotPath, width, height, pixels, error)) {
                    SayError(error);
                    s.status = 2;
                }
            }
            s.world->RemoveSystem(s.renderer.get());
            s.renderer.reset();
        }
        // The quit saves the profile: the watch stays to see it.
        s.world->Quit();
        s.autoplay.reset();
#ifndef __EMSCRIPTEN__
        s.reload.reset();
#endif
        s.watch.reset();
        s.running = false;
    }
    s.world.reset();
    if (s.handBefore) HandController::ApplySettings(*s.handBefore);
    s.handBefore.reset();
    if (s.motionBefore) engine::ReducedMotion::Set(*s.motionBefore);
    s.motionBefore.reset();
    engine::Audio::Get().RemoveSink(&s.wav);
    if (s.device) engine::Audio::Get().RemoveSink(s.device.get());
    s.device.reset();
    engine::PlayerPrefs::Close();
    for (int signal : QUIT_SIGNALS) std::signal(signal, SIG_DFL);
    s.signalsSet = false;
    // Every output is closed here and each loss reported: one that fails must not leave the
    // others to destructors, which would drop their errors (the WAV's header is written at its
    // close).
    const auto report = [&s](bool closed, const std::string& why) {
        if (closed) return;
        SayError(why);
        s.status = 2;
    };
    std::string movieError, traceError, recordError, wavError;
    if (s.movie) report(s.movie->Close(movieError), movieError);
    s.movie.reset();
    report(s.trace.Close(traceError), traceError);
    report(s.feed.CloseRecord(recordError), recordError);
    report(s.wav.Close(wavError), wavError);
    if (s.status == 0 && !autoplayFailure.empty()) {
        SayError("autoplay: " + autoplayFailure);
        s.status = 1;
    }
    // A lost log line was said once, when it happened.
    if (!engine::Log::CloseFile()) s.status = 2;
    return s.status;
}

int RunProgram(const Options& options) {
    Run run(options);
    if (run.Start())
        while (run.Step()) {}
    return run.Finish();
}

bool TakeOptions(const ParseResult& parsed, Options& out) {
    if (!parsed.error.empty()) {
        SayError(parsed.error);
        return false;
    }
    out = parsed.options;
    return true;
}

bool ParseCommandLine(int argc, char** argv, Options& out) {
    return TakeOptions(ParseOptions(std::vector<std::string>(argv + 1, argv + argc)), out);
}

int Main(int argc, char** argv) {
    Options options;
    if (!ParseCommandLine(argc, argv, options)) return 2;
    return RunProgram(options);
}

} // namespace snapfit
