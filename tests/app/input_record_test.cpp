// The keyboard and mouse through a real window (SDL's offscreen driver) into a recording, and
// that recording replayed headless: the game's world sees the same events in the same frames.
#include "app/run.h"
#include "app/touch_feed.h"
#include "platform/input/input_events.h"
#include "platform/input/touch.h"
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

// The pressed state follows from `type`, so the two cannot disagree. `mod` is what the event
// claims is held, whatever was pushed before it.
SDL_Event KeyPress(Uint32 type, SDL_Keycode sym, Uint16 mod) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

// SDL_Event is a union, so only the member that belongs to `type` is filled. The wheel ignores
// `button` and turns one notch, with the whole and the precise amount both set to -1.
SDL_Event MouseAt(Uint32 type, int x, int y, Uint8 button = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else if (type == SDL_MOUSEWHEEL) {
        e.wheel.preciseY = -1;
        e.wheel.y = -1;
        e.wheel.mouseX = x;
        e.wheel.mouseY = y;
    } else {
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

SDL_Event Typing(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event holds a fixed array, so a longer text would be cut to fit, still ending in a zero.
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    return e;
}

/// What the world had from its input in one frame, as lines that show in a failure.
std::vector<std::string> Seen(long long frame) {
    std::vector<std::string> lines;
    engine::World& world = engine::World::Current();
    if (const engine::InputEvents* in = engine::InputEvents::Find(world))
        for (const engine::InputEvent& e : in->Events()) {
            engine::InputEvent line = e;
            // The event's own frame is blanked in a copy, so the line's number comes from the
            // `frame` passed in and the live and replayed lines compare on equal terms.
            line.frame = -1;
            lines.push_back(snapfit::FormatInputLine({frame, line}));
        }
    if (const engine::Touch* touch = engine::Touch::Find(world)) {
        for (const engine::Finger& f : touch->Fingers())
            lines.push_back("finger " + std::to_string(f.index) + " at " +
                            std::to_string(f.screenPosition.x) + "," + std::to_string(f.screenPosition.y));
        // Added after the events and fingers, so the events keep the low indexes the test reads.
        // std::to_string writes six decimals, hence the "135.000000" expected below.
        lines.push_back("pointer " + std::to_string(touch->PointerPosition().x) + "," +
                        std::to_string(touch->PointerPosition().y));
    }
    return lines;
}

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RecordedInput : public ::testing::Test {
protected:
    RecordedInput() {
        dir = std::filesystem::temp_directory_path() / ("snapfit-input-record-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        options.assetsDir = testkit::SourceDir() + "/assets";
        options.prefsPath = (dir / "prefs.json").string();
        options.frames = FRAMES;
        options.mute = true;
    }
    ~RecordedInput() override { std::filesystem::remove_all(dir); }
    // Set before any test of the suite opens a window, because SDL reads the variable when its
    // video starts. It is unset afterwards so that later suites in the same process are not
    // affected.
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
    static void TearDownTestSuite() { unsetenv("SDL_VIDEODRIVER"); }

    // Frames 0 to 11. The script's last events are in frame 7, which leaves four quiet frames in
    // which a late or repeated event would show.
    static constexpr long long FRAMES = 12;
    std::filesystem::path dir;
    snapfit::Options options;
    testkit::LogCapture log; // the game's own lines (no sound device, say) stay out of the output
};

// Two runs are compared: one in a window that is fed SDL events and records them, and one headless
// that replays the recording while making its own. Both what the world saw in each frame and the
// two files must match.
TEST_F(RecordedInput, WhatTheWindowGaveTheGameItsRecordingGivesAgainHeadless) {
    // Each frame's SDL events, pushed before the frame polls them (window points, y down).
    std::map<long long, std::vector<SDL_Event>> script = {
        {2,
         {KeyPress(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL), KeyPress(SDL_KEYDOWN, SDLK_z, KMOD_LCTRL),
          KeyPress(SDL_KEYUP, SDLK_z, KMOD_LCTRL), KeyPress(SDL_KEYUP, SDLK_LCTRL, KMOD_NONE)}},
        {3, {Typing("4.5"), KeyPress(SDL_KEYDOWN, SDLK_BACKSPACE, KMOD_NONE)}},
        {4, {MouseAt(SDL_MOUSEMOTION, 100, 100), MouseAt(SDL_MOUSEWHEEL, 100, 100)}},
        {5, {MouseAt(SDL_MOUSEBUTTONDOWN, 100, 100, SDL_BUTTON_RIGHT), MouseAt(SDL_MOUSEMOTION, 120, 110)}},
        {6,
         {MouseAt(SDL_MOUSEBUTTONUP, 120, 110, SDL_BUTTON_RIGHT),
          MouseAt(SDL_MOUSEBUTTONDOWN, 135, 240, SDL_BUTTON_LEFT)}},
        {7, {MouseAt(SDL_MOUSEMOTION, 140, 250), MouseAt(SDL_MOUSEBUTTONUP, 140, 250, SDL_BUTTON_LEFT)}},
    };
    const std::string record = (dir / "window.jsonl").string();
    std::vector<std::vector<std::string>> live;
    {
        // The height matters to the expected lines: the game's y runs up, so a window y of 100
        // becomes 480 - 100 = 380.
        options.width = 270;
        options.height = 480;
        options.recordPath = record;
        snapfit::Run run(options);
        // A machine without the offscreen driver skips the test rather than failing it.
        if (!run.Start()) GTEST_SKIP() << "no offscreen window here";
        for (long long frame = 0;; ++frame) {
            // Indexing the map adds an empty list for a frame without events, so nothing is pushed
            // then. SDL_PushEvent returns 1 only when the event was queued, not when it was
            // filtered out or failed.
            for (SDL_Event& e : script[frame]) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
            // The step that returns false is not recorded, so `live` has one entry for each frame
            // played.
            if (!run.Step()) break;
            live.push_back(Seen(frame));
        }
        // The recording is read only after Finish has returned 0 and the block has destroyed the
        // first run.
        ASSERT_EQ(run.Finish(), 0);
    }
    ASSERT_EQ(live.size(), static_cast<size_t>(FRAMES));
    // The window did deliver them: Ctrl, Z and their releases; the text; the left button, which
    // is finger 0 too (the frame after its down, the finger is still held).
    EXPECT_EQ(live[2][0], R"({"frame":2,"key":"ctrl","mods":"ctrl","down":true})");
    // The fourth event is the release of Ctrl, pushed with no modifier, so the line has no "mods".
    EXPECT_EQ(live[2][3], R"({"frame":2,"key":"ctrl","down":false})");
    EXPECT_EQ(live[3][0], R"({"frame":3,"text":"4.5"})");
    // Index 1 because the mouse motion pushed before the wheel takes index 0.
    EXPECT_EQ(live[4][1], R"({"frame":4,"wheel":[0.0,-1.0],"x":100.0,"y":380.0})");
    EXPECT_EQ(live[6][1], R"({"frame":6,"button":"left","down":true,"x":135.0,"y":240.0})");
    // Index 2 follows the frame's two button events, the right one's release and the left one's
    // press.
    EXPECT_EQ(live[6][2], "finger 0 at 135.000000,240.000000");

    std::vector<std::vector<std::string>> replayed;
    const std::string again = (dir / "again.jsonl").string();
    {
        // A copy, so the frame count, assets and preference path stay those of the first run.
        snapfit::Options headless = options;
        headless.headless = true;
        headless.width = headless.height = 0; // from the recording's header
        headless.replayPath = record;
        headless.recordPath = again;
        snapfit::Run run(headless);
        ASSERT_TRUE(run.Start());
        // No SDL events are pushed here; the input comes from the recording.
        for (long long frame = 0; run.Step(); ++frame) replayed.push_back(Seen(frame));
        ASSERT_EQ(run.Finish(), 0);
    }
    EXPECT_EQ(replayed, live);
    // Recording the replay must give the same text again, header included, so nothing is lost or
    // reworded between reading and writing.
    EXPECT_EQ(Slurp(again), Slurp(record));
}

} // namespace
