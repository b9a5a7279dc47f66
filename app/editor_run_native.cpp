/*
 * Runs one editor session from start to exit status. Files, preferences and the window are opened
 * first, so bad input ends the run before any frame. Each frame then gathers input from the window
 * or the replay, records it, steps the editor and, with a window, draws and presents. The
 * screenshot and the file closes come last and only set the status, so one failure does not skip
 * the steps after it.
 */
#include "app/editor_run.h"

#include "app/line_file.h"
#include "app/run.h"
#include "app/touch_feed.h"
#include "app/trace_writer.h"
#include "editor/editor.h"
#include "game/flow/game_manager.h"
#include "game/ui/hand_controller.h"

#include "platform/app/frame_pacer.h"
#include "platform/app/window.h"
#include "platform/assets/asset_store.h"
#include "platform/log/log.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/png.h"
#include "platform/time/random.h"
#include "platform/time/screen.h"

#include <filesystem>
#include <iostream>
#include <map>

namespace snapfit {
namespace {

constexpr int EDITOR_WINDOW_WIDTH = 1280;
constexpr int EDITOR_WINDOW_HEIGHT = 720;
/// A replayed session runs this many frames past its last input, so what it asked settles.
constexpr long long EDITOR_SETTLE_FRAMES = 30;

// Returns 2 so that a caller can pass the failure straight out, or keep it as the status and go on
// closing.
int EditorFail(const std::string& message) {
    std::cerr << "snapfit: " << message << "\n";
    return 2;
}

} // namespace

int RunEditor(const Options& o) {
    std::string error;
    // The editor reads the keyboard and mouse lines; touches are the game's (the left button
    // is finger 0 too, so a recording holds both).
    std::map<long long, std::vector<engine::InputEvent>> replay;
    int replayWidth = 0, replayHeight = 0;
    // Stays -1 when the replay holds no input: without --frames the session then runs frames 0 to
    // 29. With the last input at frame 100 it runs through frame 130.
    long long lastInput = -1;
    if (!o.replayPath.empty()) {
        TouchFileResult file = ReadTouchFile(o.replayPath);
        if (!file.error.empty()) return EditorFail(file.error);
        // Replayed in the window size it was recorded in, unless --size says otherwise.
        if (file.header && !o.width && !o.height) {
            replayWidth = file.header->width;
            replayHeight = file.header->height;
        }
        // Events of one frame keep the file's order, and taking the maximum means the end does not
        // depend on sorted lines.
        for (const InputLine& in : file.inputs) {
            replay[in.frame].push_back(in.event);
            lastInput = std::max(lastInput, in.frame);
        }
    }
    LineFile record("record");
    if (!o.recordPath.empty() && !record.Open(o.recordPath, error)) return EditorFail(error);
    // The live reload's events, as the game's --watch writes them.
    TraceWriter trace;
    if (!o.tracePath.empty() && !trace.Open(o.tracePath, error)) return EditorFail(error);
    if (!o.screenshotPath.empty()) {
        // Append mode tests that the path can be written without emptying a picture already there,
        // before a whole session is spent on it.
        std::FILE* probe = std::fopen(o.screenshotPath.c_str(), "a");
        if (!probe) return EditorFail("cannot write the screenshot file '" + o.screenshotPath + "'");
        std::fclose(probe);
    }
    const std::string assetRoot = FindAssetRoot(o.assetsDir, error);
    if (assetRoot.empty()) return EditorFail(error);
    engine::AssetStore::Get().SetRoot(assetRoot);
    // The editor plays levels for their author: never the player's saved progress.
    if (!engine::PlayerPrefs::Open(o.prefsPath, error)) return EditorFail(error);
    // The record's header below falls back to the same seed, so it names the one really used.
    engine::Random::Seed(o.seed.value_or(Options::DEFAULT_SEED));

    // Zero means not given, so the first size set wins: --size, the recording's, the default. A
    // recording of 1600 x 900 opens at that size; with --size giving 800 x 600 the header was
    // passed over above.
    const int width = o.width ? o.width : replayWidth ? replayWidth : EDITOR_WINDOW_WIDTH;
    const int height = o.height ? o.height : replayHeight ? replayHeight : EDITOR_WINDOW_HEIGHT;
    std::unique_ptr<engine::Window> window;
    if (!o.headless) {
        window = std::make_unique<engine::Window>();
        if (!window->Open("Snapfit editor", width, height, error)) {
            engine::PlayerPrefs::Close();
            return EditorFail(error + " (--headless runs without one)");
        }
    }
    engine::Screen::Set(width, height,
                        o.dpi > 0 ? o.dpi
                        : window  ? window->Dpi()
                                  : engine::Screen::DEFAULT_DPI);
    // The capture frame is drawn in the scene view, as an author aid.
    HandController::isFrame16x9 = true;
    HandController::frameSize = {o.frameWidth, o.frameHeight};

    editor::Editor::Settings settings;
    settings.width = window ? window->DrawableWidth() : width;
    settings.height = window ? window->DrawableHeight() : height;
    settings.drawn = window != nullptr;
    settings.fontFolders = {(std::filesystem::path(assetRoot) / "fonts").string()};
#ifdef SNAPFIT_SYSTEM_FONTS
    settings.fontFolders.emplace_back(SNAPFIT_SYSTEM_FONTS);
#endif
    settings.level = o.level;
    // The callback refers to the trace, which therefore has to outlive the editor. An empty reason
    // means the file loaded.
    if (!o.tracePath.empty())
        settings.onReload = [&trace](const std::string& file, const std::string& why) {
            if (why.empty())
                trace.OnReloaded(file);
            else
                trace.OnReloadFailed(file, why);
        };
    settings.afterLoad = [](engine::World&, std::optional<int> level) {
        if (level && GameManager::Instance() && GameManager::Instance()->PlayerProfile)
            GameManager::Instance()->PlayerProfile->GameLevel = *level;
    };
    int status = 0;
    {
        // This block destroys the editor while the window still exists and before the trace and
        // preferences are closed below.
        editor::Editor ed;
        if (!ed.Open(settings, error)) {
            engine::PlayerPrefs::Close();
            return EditorFail(error);
        }
        std::optional<engine::FramePacer> pacer;
        if (window && window->ShowsFrames()) pacer.emplace(1.0 / 60.0);
        std::vector<engine::TouchEvent> touches;
        std::vector<engine::InputEvent> input;
        if (record.IsOpen())
            record.WriteLine(
                FormatRecordHeader({SNAPFIT_VERSION, settings.width, settings.height, engine::Screen::Dpi(),
                                    o.level.value_or(0), o.seed.value_or(Options::DEFAULT_SEED)}));
        for (long long frame = 0;; ++frame) {
            // Tested before the step, so --frames 10 runs frames 0 to 9. A given limit also
            // replaces the replay's own end, even where it cuts input off.
            if (o.frames && frame >= *o.frames) break;
            if (!o.frames && !o.replayPath.empty() && frame > lastInput + EDITOR_SETTLE_FRAMES) break;
            input.clear();
            if (window) {
                touches.clear();
                // A close asked for asks the author about unsaved edits first.
                if (!window->PollEvents(touches, input)) ed.RequestQuit();
                if (window->Resized()) ed.Resize(window->DrawableWidth(), window->DrawableHeight());
                // A replay plays alone.
                if (!o.replayPath.empty()) input.clear();
            }
            if (auto it = replay.find(frame); it != replay.end())
                input.insert(input.end(), it->second.begin(), it->second.end());
            // Written under the frame number at which a replay will feed it back.
            if (record.IsOpen())
                for (const engine::InputEvent& e : input) record.WriteLine(FormatInputLine({frame, e}));
            ed.Frame(input);
            if (ed.QuitAsked()) break;
            if (window) {
                ed.Draw();
                window->Present();
                if (pacer) pacer->Wait();
            }
        }
        if (window && !o.screenshotPath.empty()) {
            // Draws once more, since a quit leaves the loop before its draw and the picture has to
            // show the state after the last step.
            ed.Draw();
            int w = 0, h = 0;
            const std::vector<unsigned char> pixels = ed.ReadPixels(w, h);
            if (!engine::WritePng(o.screenshotPath, w, h, pixels, error)) status = EditorFail(error);
        }
        // An editor error is printed but leaves the exit status as it was.
        if (ed.StatusIsError()) std::cerr << "snapfit: editor: " << ed.Status() << "\n";
        for (const std::string& file : ed.EditedFiles())
            std::cerr << "snapfit: editor: unsaved edits of " << file << " were not written\n";
    }
    // Lines that could not be written during the run are reported only at these closes.
    if (record.IsOpen() && !record.Close(error)) status = EditorFail(error);
    if (!o.tracePath.empty() && !trace.Close(error)) status = EditorFail(error);
    engine::PlayerPrefs::Close();
    return status;
}

} // namespace snapfit
