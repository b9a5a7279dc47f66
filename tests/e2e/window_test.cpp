// The windowed program on SDL's offscreen driver: what it draws, read back from --screenshot.
#include "picture.h"
#include "run_game.h"

#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/vec2.hpp>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <unistd.h>

namespace {

using e2e::RunGame;
using e2e::RunResult;

using e2e::Pixel;

class Window : public ::testing::Test {
protected:
    /// Runs the windowed game with no display. Mesa's drivers leave allocations behind at
    /// exit, so leak checks are off for these runs (the headless runs keep them).
    RunResult RunWindowed(const std::string& args) {
        return RunGame("--prefs " + Path("prefs.json") + " " + args);
    }
    std::string Path(const std::string& name) const { return scratch.Path(name); }

    /// Loads a PNG the program wrote; false if it cannot be read.
    bool Load(const std::string& path) {
        int channels = 0;
        pixels.reset(stbi_load(path.c_str(), &width, &height, &channels, 4));
        return pixels != nullptr;
    }
    /// The pixel at a fraction of the width and of the height from the top-left.
    Pixel At(float fx, float fy) const {
        const int x = std::min(width - 1, static_cast<int>(fx * static_cast<float>(width)));
        const int y = std::min(height - 1, static_cast<int>(fy * static_cast<float>(height)));
        const unsigned char* p =
            pixels.get() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return {p[0], p[1], p[2]};
    }
    /// How many pixels in the box (fractions, top-left origin) satisfy `test`.
    template <class F>
    int Count(float x0, float y0, float x1, float y1, F test) const {
        int n = 0;
        for (int y = static_cast<int>(y0 * static_cast<float>(height));
             y < static_cast<int>(y1 * static_cast<float>(height)); ++y)
            for (int x = static_cast<int>(x0 * static_cast<float>(width));
                 x < static_cast<int>(x1 * static_cast<float>(width)); ++x)
                if (test(At((static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                            (static_cast<float>(y) + 0.5f) / static_cast<float>(height))))
                    ++n;
        return n;
    }

    struct Free {
        void operator()(unsigned char* p) const { stbi_image_free(p); }
    };
    e2e::ScratchDir scratch{"window"};
    std::unique_ptr<unsigned char, Free> pixels;
    int width = 0, height = 0;

    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
    static void TearDownTestSuite() { unsetenv("SDL_VIDEODRIVER"); }
};

TEST_F(Window, TheFirstLevelIsDrawnWithItsSkyModelLabelAndCards) {
    // Drawn as it is before the first-run guide darkens it, half a second after the strip rests.
    const std::string shot = Path("level1.png");
    RunResult r = RunWindowed("--level 0 --frames 40 --size 270x480 --screenshot " + shot + " --trace " +
                              Path("level1.jsonl"));
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(e2e::Events(e2e::ReadTrace(Path("level1.jsonl")), "hint_shown").empty());
    ASSERT_TRUE(Load(shot)) << shot;
    ASSERT_EQ(width, 270);
    ASSERT_EQ(height, 480);

    const Pixel sky = At(0.5f, 0.2f);
    EXPECT_GT(sky.b, sky.r + 30) << "a blue sky at the top";
    const Pixel box = At(0.33f, 0.5f);
    EXPECT_GT(box.b, 150) << "the pencil box's blue body";
    EXPECT_LT(box.r, 110);
    const Pixel bar = At(0.08f, 0.95f);
    // Pale, and tinted just enough that the white cards stand out from it.
    EXPECT_GT(std::min({bar.r, bar.g, bar.b}), 195) << "the pale card bar at the bottom";
    EXPECT_GT(bar.b, bar.r + 12) << "the bar's cool tint";
    EXPECT_LT(bar.r, 245) << "a bar the white cards stand out from";
    // The label's blue letters inside its pale pill.
    EXPECT_GT(Count(0.38f, 0.03f, 0.62f, 0.09f, [](Pixel p) { return p.b > p.r + 60 && p.r < 140; }), 15);
    // The four card pictures: strongly coloured pixels on the bar.
    EXPECT_GT(Count(0.0f, 0.89f, 1.0f, 0.98f,
                    [](Pixel p) {
                        return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 100;
                    }),
              60);
}

TEST_F(Window, ASessionRecordedInTheWindowReplaysHeadlessToTheSameTrace) {
    // A small window at its own density: the recording carries both, and the level and seed.
    RunResult live = RunWindowed("--size 300x540 --dpi 150 --level 2 --seed 9 --autoplay 1 --record " +
                                 Path("touches.jsonl") + " --trace " + Path("window.jsonl"));
    ASSERT_EQ(live.status, 0) << live.output;
    RunResult replay = RunGame("--headless --prefs " + Path("replay.json") + " --replay " +
                               Path("touches.jsonl") + " --trace " + Path("headless.jsonl"));
    ASSERT_EQ(replay.status, 0) << replay.output;
    EXPECT_EQ(replay.output.find("warning"), std::string::npos) << replay.output;
    const auto window = e2e::ReadTrace(Path("window.jsonl"));
    ASSERT_FALSE(e2e::Events(window, "win").empty());
    EXPECT_EQ(e2e::ReadTrace(Path("headless.jsonl")), window);

    // Told otherwise on the command line, the replay follows it and says so.
    RunResult other = RunGame("--headless --prefs " + Path("other.json") + " --replay " +
                              Path("touches.jsonl") + " --size 1080x1920 --frames 5");
    EXPECT_EQ(other.status, 0) << other.output;
    EXPECT_NE(other.output.find(
                  "was recorded otherwise (screen 300x540, --size 1080x1920): it may not play the same"),
              std::string::npos)
        << other.output;
}

TEST_F(Window, AWonLevelIsDrawnAsTheNextOne) {
    const std::string shot = Path("level2.png");
    RunResult r = RunWindowed("--level 0 --autoplay 1 --size 270x480 --screenshot " + shot);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(Load(shot));
    // The horn's brass tube runs across the middle where the pencil box stood.
    const Pixel tube = At(0.45f, 0.425f);
    EXPECT_GT(tube.r, 170) << "brass";
    EXPECT_LT(tube.b, 90);
}

/// A card's centre in screen pixels (origin bottom-left), from a trace's `screen` rectangle.
glm::vec2 CardCentre(const engine::Json& card) {
    const auto& r = card["screen"];
    return {r[0].get<float>() + r[2].get<float>() / 2, r[1].get<float>() + r[3].get<float>() / 2};
}

TEST_F(Window, AHeldPieceIsDrawnOverTheBar) {
    // The tank's first card is its green turret: press it and hold it just above the card.
    const std::string trace = Path("cards.jsonl");
    ASSERT_EQ(RunWindowed("--level 2 --frames 30 --size 540x960 --trace " + trace).status, 0);
    const auto loaded = e2e::Events(e2e::ReadTrace(trace), "level_loaded");
    ASSERT_EQ(loaded.size(), 1u);
    const glm::vec2 card = CardCentre(loaded[0]["cards"][0]);
    const glm::vec2 held = card + glm::vec2(0, 40); // still over the bar
    std::ofstream(Path("hold.jsonl"))
        << R"({"frame":30,"finger":0,"phase":"down","x":)" << card.x << R"(,"y":)" << card.y << "}\n"
        << R"({"frame":32,"finger":0,"phase":"move","x":)" << held.x << R"(,"y":)" << held.y << "}\n";
    const std::string shot = Path("held.png");
    RunResult r = RunWindowed("--level 2 --frames 36 --size 540x960 --replay " + Path("hold.jsonl") +
                              " --screenshot " + shot);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(Load(shot));
    const float fx = held.x / static_cast<float>(width), fy = 1 - held.y / static_cast<float>(height);
    const int green = Count(fx - 0.03f, fy - 0.015f, fx + 0.03f, fy + 0.015f,
                            [](Pixel p) { return p.g > p.r + 40 && p.g > p.b + 40; });
    EXPECT_GT(green, 60) << "the turret's green shows at the finger, over the pale bar";
}

int Luma(Pixel p) { return (p.r * 3 + p.g * 6 + p.b) / 10; }

TEST_F(Window, TheFirstRunGuideLightsTheFirstCardThenTheSlotItsHandCarriesTo) {
    const std::string trace = Path("guide.jsonl");
    ASSERT_EQ(RunWindowed("--level 0 --frames 90 --size 540x960 --trace " + trace).status, 0);
    const auto events = e2e::ReadTrace(trace);
    const auto loaded = e2e::Events(events, "level_loaded");
    const auto shown = e2e::Events(events, "hint_shown");
    ASSERT_EQ(loaded.size(), 1u);
    ASSERT_EQ(shown.size(), 1u);
    const int from = shown[0]["frame"].get<int>();
    // A point on each card's white frame, left of its picture; and the first piece's slot.
    const auto onFrame = [&](int id) {
        const auto& r = loaded[0]["cards"][static_cast<size_t>(id)]["screen"];
        return glm::vec2(r[0].get<float>() + 3, r[1].get<float>() + r[3].get<float>() / 2);
    };
    glm::vec2 slot{0.0f};
    for (const auto& s : loaded[0]["slots"])
        if (s["type"] == 1) slot = {s["screen"][0].get<float>(), s["screen"][1].get<float>()};
    const auto at = [&](glm::vec2 p) {
        return At(p.x / static_cast<float>(width), 1 - p.y / static_cast<float>(height));
    };
    struct Seen {
        int first, second, slot, sky;
    };
    const auto look = [&](int frame) {
        const std::string shot = Path("guide" + std::to_string(frame) + ".png");
        EXPECT_EQ(RunWindowed("--level 0 --size 540x960 --frames " + std::to_string(frame + 1) +
                              " --screenshot " + shot)
                      .status,
                  0);
        EXPECT_TRUE(Load(shot)) << shot;
        return Seen{Luma(at(onFrame(0))), Luma(at(onFrame(1))), Luma(at(slot)), Luma(At(0.5f, 0.12f))};
    };
    // While the hand presses, the hole is around the first card; the rest lies in the dark.
    const Seen press = look(from + 20);
    EXPECT_GT(press.first, 200) << "the first card, lit";
    EXPECT_LT(press.second, 120) << "the second card, darkened";
    EXPECT_LT(press.sky, 120) << "the sky, darkened";
    // While it carries the ghost, the hole is around the slot and the card is dark with the rest.
    const Seen carry = look(from + 36 + 30);
    EXPECT_LT(carry.first, 120);
    EXPECT_LT(carry.sky, 120);
    EXPECT_GT(carry.slot, press.slot + 50) << "the slot, lit: " << press.slot << " then " << carry.slot;
}

TEST_F(Window, WithReducedMotionAWinShowsNoFlashAndNoScalePunch) {
    const std::string trace = Path("win.jsonl");
    ASSERT_EQ(RunWindowed("--level 0 --autoplay 1 --size 540x960 --trace " + trace).status, 0);
    const auto events = e2e::ReadTrace(trace);
    const int win = e2e::Events(events, "win").at(0)["frame"].get<int>();
    const int panel = e2e::Events(events, "panel_shown").at(0)["frame"].get<int>();
    const auto shoot = [&](const std::string& extra, int frame) {
        const std::string shot = Path("win" + std::to_string(frame) + ".png");
        // Cut short, autoplay reports the level unwon; the picture is what matters.
        RunWindowed("--level 0 --autoplay 1 --size 540x960 --frames " + std::to_string(frame + 1) + " " +
                    extra + " --screenshot " + shot);
        EXPECT_TRUE(Load(shot)) << shot;
    };
    const auto pixel = [&](int x, int y) {
        return At((static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                  (static_cast<float>(y) + 0.5f) / static_cast<float>(height));
    };
    // The fireworks' white-hot bursts are cream-white, between the label and the bar.
    const auto whiteHot = [&] {
        return Count(0.0f, 0.12f, 1.0f, 0.7f,
                     [](Pixel p) { return p.r >= 248 && p.g >= 240 && p.b >= 200 && p.b <= 238; });
    };
    // The win panel's box: the row where it is widest in white once it is in, and how far its
    // left edge lies from the middle along that row, by the step out of its even fill.
    int row = 0;
    const auto findRow = [&] {
        int best = 0;
        for (int y = height / 2; y < height; ++y) {
            int white = 0;
            for (int x = 0; x < width; ++x)
                if (const Pixel p = pixel(x, y); std::min({p.r, p.g, p.b}) > 245) ++white;
            if (white > best) {
                best = white;
                row = y;
            }
        }
    };
    const auto halfWidth = [&] {
        const int inside = Luma(pixel(width / 2, row));
        for (int x = width / 2; x > 0; --x)
            if (std::abs(Luma(pixel(x, row)) - inside) > 6) return width / 2 - x;
        return width / 2;
    };

    shoot("", win + 4);
    const int fullFlash = whiteHot();
    shoot("", panel + 40);
    findRow();
    const int settled = halfWidth();
    shoot("", panel + 3);
    const int popping = halfWidth();
    EXPECT_GT(fullFlash, 100) << "with full motion the fireworks flash";
    EXPECT_LT(popping, settled - 6) << "and the box pops in from smaller";

    const std::string reduced = "--reduce-motion";
    shoot(reduced, win + 4);
    // What stays is the model's own highlights.
    const int reducedFlash = whiteHot();
    EXPECT_LT(reducedFlash, fullFlash / 10)
        << "with reduced motion no flash: " << reducedFlash << " of " << fullFlash;
    shoot(reduced, panel + 40);
    EXPECT_EQ(halfWidth(), settled);
    // Fading in, the box is at its own size in every frame it can be told apart.
    for (int frame : {panel + 6, panel + 12}) {
        shoot(reduced, frame);
        EXPECT_NEAR(halfWidth(), settled, 1) << "frame " << frame << " of the panel's fade";
    }
}

TEST_F(Window, EachSlotMarkerLiesWithinItsFittedPiece) {
    // The tank at rest with its four markers, and again with its four pieces in, just before
    // the win: nowhere is a marker drawn where its fitted piece leaves the sky showing.
    const std::string trace = Path("play.jsonl");
    ASSERT_EQ(RunWindowed("--level 2 --autoplay 1 --size 540x960 --trace " + trace).status, 0);
    const auto events = e2e::ReadTrace(trace);
    const auto pressed = e2e::Events(events, "card_pressed");
    const auto drops = e2e::Events(events, "drop");
    ASSERT_EQ(drops.size(), 4u);
    const int rest = pressed.front()["frame"].get<int>() - 1;
    const int fitted = drops.back()["frame"].get<int>() + 14; // the glide over, the win not begun
    const std::string markers = Path("markers.png"), pieces = Path("pieces.png");
    // Cut short, autoplay reports the level unwon; the pictures are what matter here.
    RunWindowed("--level 2 --autoplay 1 --size 540x960 --frames " + std::to_string(rest + 1) +
                " --screenshot " + markers);
    RunWindowed("--level 2 --autoplay 1 --size 540x960 --frames " + std::to_string(fitted + 1) +
                " --screenshot " + pieces);
    // Sky: within a few levels of the same row's left edge, which the model never reaches. A
    // marker is drawn well clear of it; the contact shadow's faint tail, which shifts a little
    // as the pieces come in, is not a marker, hence the looser bound for the markers' picture.
    const auto sky = [this](int x, int y, int tolerance = 12) {
        const Pixel p = At((static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                           (static_cast<float>(y) + 0.5f) / static_cast<float>(height));
        const Pixel edge = At(0.0f, (static_cast<float>(y) + 0.5f) / static_cast<float>(height));
        return std::abs(p.r - edge.r) + std::abs(p.g - edge.g) + std::abs(p.b - edge.b) < tolerance;
    };
    ASSERT_TRUE(Load(pieces));
    std::vector<bool> pieceSky(static_cast<size_t>(width * height));
    const int top = height / 8, bottom = height * 3 / 4; // between the label and the bar
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < width; ++x)
            pieceSky[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                sky(x, y);
    ASSERT_TRUE(Load(markers));
    int drawn = 0, outside = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < width; ++x) {
            if (sky(x, y, 24)) continue;
            ++drawn;
            if (pieceSky[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)])
                ++outside;
        }
    ASSERT_GT(drawn, 5000) << "the model and its markers are drawn";
    // A few edge pixels may round differently; a marker bigger than its piece gives hundreds.
    EXPECT_LT(outside, 40) << outside << " marker pixels outside the fitted pieces";
}

TEST_F(Window, ACardRowThatFitsIsCentred) {
    const std::string trace = Path("row.jsonl");
    ASSERT_EQ(RunWindowed("--level 1 --autoplay 1 --size 540x960 --trace " + trace).status, 0);
    const auto events = e2e::ReadTrace(trace);
    std::vector<engine::Json> rows = e2e::Events(events, "strip");
    rows.insert(rows.begin(), e2e::Events(events, "level_loaded").front());
    ASSERT_GE(rows.size(), 2u);
    for (const auto& row : rows) {
        const auto& cards = row["cards"];
        if (cards.empty()) continue;
        const float left = cards.front()["screen"][0].get<float>();
        const auto& last = cards.back()["screen"];
        const float right = last[0].get<float>() + last[2].get<float>();
        EXPECT_NEAR((left + right) / 2, 270.0f, 1.5f) << cards.size() << " cards at frame " << row["frame"];
    }
}

TEST_F(Window, TheWinPanelLeavesTheModelInViewAndItsBannerClearOfTheButton) {
    // A tablet (4:3, 9.7 inches), a wide desktop window and a phone: the panel eased in.
    struct Screen {
        const char* size;
        int dpi;
    };
    for (const Screen screen : {Screen{"1024x768", 132}, Screen{"960x540", 96}, Screen{"540x960", 210}}) {
        SCOPED_TRACE(screen.size);
        const std::string base = std::string("--level 2 --autoplay 1 --size ") + screen.size + " --dpi " +
                                 std::to_string(screen.dpi);
        const std::string trace = Path(std::string("win-") + screen.size + ".jsonl");
        ASSERT_EQ(RunWindowed(base + " --trace " + trace).status, 0);
        const auto events = e2e::ReadTrace(trace);
        const auto shown = e2e::Events(events, "panel_shown");
        const auto loaded = e2e::Events(events, "level_loaded");
        ASSERT_FALSE(shown.empty());
        ASSERT_FALSE(loaded.empty());
        const std::string shot = Path(std::string("panel-") + screen.size + ".png");
        // Cut short before continue is pressed, autoplay reports the level unwon.
        RunWindowed(base + " --frames " + std::to_string(shown[0]["frame"].get<int>() + 25) +
                    " --screenshot " + shot);
        ASSERT_TRUE(Load(shot));

        // The panel is the only thing drawn over the dim, so the only pure white; the banner is
        // amber, the button green.
        struct Box {
            int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1, count = 0;
            void Add(int x, int y) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                ++count;
            }
        } panel, banner, button;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Pixel p = At((static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                                   (static_cast<float>(y) + 0.5f) / static_cast<float>(height));
                if (std::min({p.r, p.g, p.b}) >= 250) panel.Add(x, y);
                if (p.r > 230 && p.g > 150 && p.g < 205 && p.b < 70) banner.Add(x, y);
                if (p.g > 130 && p.r < 100 && p.b < 100 && p.g > p.r + 60) button.Add(x, y);
            }
        ASSERT_GT(panel.count, 2000) << "the panel is drawn";
        // Only the button's green inside the panel: the tank is green too.
        Box inside;
        for (int y = panel.y0; y <= panel.y1; ++y)
            for (int x = panel.x0; x <= panel.x1; ++x) {
                const Pixel p = At((static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                                   (static_cast<float>(y) + 0.5f) / static_cast<float>(height));
                if (p.g > 130 && p.r < 100 && p.b < 100 && p.g > p.r + 60) inside.Add(x, y);
            }
        ASSERT_GT(banner.count, 1500) << "the star banner shows";
        ASSERT_GT(inside.count, 1500) << "the Continue button shows";
        EXPECT_LT(banner.y1, inside.y0) << "the banner stands above the button, not behind it";
        // The model stays clear of the panel, wherever the panel made it go: its tracks and
        // muzzle are the only near-black under the dim.
        Box dark;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Pixel p = At((static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                                   (static_cast<float>(y) + 0.5f) / static_cast<float>(height));
                if (std::max({p.r, p.g, p.b}) < 75) dark.Add(x, y);
            }
        ASSERT_GT(dark.count, 300) << "the tank's tracks show";
        EXPECT_TRUE(dark.x1 < panel.x0 || dark.x0 > panel.x1 || dark.y1 < panel.y0 || dark.y0 > panel.y1)
            << "the tank [" << dark.x0 << "," << dark.y0 << " - " << dark.x1 << "," << dark.y1
            << "] under the panel [" << panel.x0 << "," << panel.y0 << " - " << panel.x1 << "," << panel.y1
            << "]";
    }
}

TEST_F(Window, NoDisplayOrAnUnwritableScreenshotEndsWithAClearError) {
    RunResult bad = RunWindowed("--frames 1 --screenshot " + Path("missing/dir/shot.png"));
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.output.find("cannot write the screenshot file"), std::string::npos) << bad.output;
    // Written at the end, on a full disk: the run says so and ends with status 2.
    RunResult full = RunWindowed("--frames 1 --screenshot /dev/full");
    EXPECT_EQ(full.status, 2);
    EXPECT_NE(full.output.find("snapfit: cannot write the image file '/dev/full': No space left on device\n"),
              std::string::npos)
        << full.output;

    // SDL's reason names the driver asked for: it is echoed escaped, on one line.
    setenv("SDL_VIDEODRIVER", "no-such\x1b[2Jdriver", 1);
    RunResult none = RunWindowed("--frames 1");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.output.find("cannot open a window"), std::string::npos) << none.output;
    EXPECT_NE(none.output.find("--headless"), std::string::npos) << "says how to run without one";
    EXPECT_EQ(none.output.find('\x1b'), std::string::npos) << none.output;

    // No display and no driver asked for: SDL would quietly draw offscreen, unseen, flat out.
    unsetenv("SDL_VIDEODRIVER");
    const std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    const std::string wayland = getenv("WAYLAND_DISPLAY") ? getenv("WAYLAND_DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    RunResult unseen = RunWindowed("--frames 1");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
    EXPECT_EQ(unseen.status, 2) << unseen.output;
    EXPECT_NE(unseen.output.find("snapfit: no display to open a window on: run with --headless, or set "
                                 "SDL_VIDEODRIVER=offscreen to draw without one\n"),
              std::string::npos)
        << unseen.output;
}

} // namespace

TEST_F(Window, WithNoSoundDeviceTheGamePlaysSilentlyAfterOneWarningAndStillWritesItsSound) {
    // No OpenAL backend at all: as on a machine without sound hardware or a sound server.
    setenv("ALSOFT_DRIVERS", "none", 1);
    const std::string wav = Path("sound.wav");
    RunResult r = RunWindowed("--level 2 --autoplay 1 --size 270x480 --wav " + wav);
    unsetenv("ALSOFT_DRIVERS");
    ASSERT_EQ(r.status, 0) << r.output;
    size_t warnings = 0;
    for (size_t at = r.output.find("warning:"); at != std::string::npos;
         at = r.output.find("warning:", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 1u) << r.output;
    EXPECT_NE(r.output.find("warning: no sound device: the game plays silently"), std::string::npos)
        << r.output;
    // The window's run is mixed in game time like a headless one, its drops and reaction heard.
    std::ifstream in(wav, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 44u + 2u * 24000u);
    EXPECT_NE(bytes.find_first_not_of('\0', 44), std::string::npos) << "the sound is all silence";
}
