// The win as the windowed program draws it, frame by frame (--movie on SDL's offscreen driver):
// the panel's dim, the change to the next level, and the fireworks at phone, tablet and desktop
// sizes.
#include "picture.h"
#include "run_game.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

using e2e::RunGame;
using e2e::RunResult;

using e2e::Pixel;

/// One frame of a movie.
struct Frame : e2e::Picture {
    /// Pixels of rows y0..y1 (from the top) that pass `test`.
    int Count(int y0, int y1, const std::function<bool(Pixel)>& test) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = 0; x < width; ++x) n += test(At(x, y)) ? 1 : 0;
        return n;
    }
};

class WinFrames : public ::testing::Test {
protected:
    /// Plays one level by autoplay in a window of this size and density, writing its trace and
    /// every frame it draws.
    std::vector<engine::Json> Play(int level, const std::string& size, int dpi, const std::string& name) {
        const std::string trace = Path(name + ".jsonl");
        RunResult r = RunGame("--prefs " + Path(name + "-prefs.json") + " --level " + std::to_string(level) +
                              " --autoplay 1 --size " + size + " --dpi " + std::to_string(dpi) + " --trace " +
                              trace + " --movie " + Path(name));
        EXPECT_EQ(r.status, 0) << r.output;
        return e2e::ReadTrace(trace);
    }
    bool Load(Frame& frame, const std::string& name, int number) {
        char file[32];
        std::snprintf(file, sizeof file, "/frame_%06d.png", number);
        return frame.Load(Path(name) + file);
    }
    static int FrameOf(const std::vector<engine::Json>& trace, const std::string& event, size_t nth = 0) {
        const auto found = e2e::Events(trace, event);
        return found.size() > nth ? found[nth]["frame"].get<int>() : -1;
    }
    std::string Path(const std::string& name) const { return scratch.Path(name); }

    e2e::ScratchDir scratch{"winframes"};

    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
    static void TearDownTestSuite() { unsetenv("SDL_VIDEODRIVER"); }
};

TEST_F(WinFrames, TheDimCoversTheScreenFromItsFirstFrameAndContinueAlwaysShowsAModel) {
    // The horn, then the tank, on a small phone.
    const auto trace = Play(1, "270x480", 105, "phone");
    const int shown = FrameOf(trace, "panel_shown"), pressed = FrameOf(trace, "continue");
    const int next = FrameOf(trace, "level_loaded", 1);
    ASSERT_GT(shown, 0);
    ASSERT_GT(pressed, shown);
    ASSERT_GT(next, pressed);

    // The panel's first frame darkens the screen's whole border, corners and all, a little.
    Frame before, first;
    ASSERT_TRUE(Load(before, "phone", shown - 1));
    ASSERT_TRUE(Load(first, "phone", shown));
    int undimmed = 0, border = 0;
    const int w = first.width, h = first.height;
    for (int x = 0; x < w; ++x)
        for (int y : {0, 1, h - 2, h - 1}) {
            ++border;
            undimmed += first.At(x, y).Sum() > before.At(x, y).Sum() - 6 ? 1 : 0;
        }
    for (int y = 0; y < h; ++y)
        for (int x : {0, 1, w - 2, w - 1}) {
            ++border;
            undimmed += first.At(x, y).Sum() > before.At(x, y).Sum() - 6 ? 1 : 0;
        }
    EXPECT_EQ(undimmed, 0) << "of " << border << " border pixels not dimmed in the panel's first frame";

    // From the press to the tank in place, every frame shows the brass horn or the green tank,
    // above the panel (which a phone shows below the model).
    Frame in;
    ASSERT_TRUE(Load(in, "phone", shown + 20));
    int bannerTop = h;
    for (int y = 0; y < h && bannerTop == h; ++y)
        for (int x = 0; x < w; ++x) {
            const Pixel p = in.At(x, y);
            if (p.r > 230 && p.g > 150 && p.g < 205 && p.b < 70) {
                bannerTop = y;
                break;
            }
        }
    ASSERT_LT(bannerTop, h) << "the panel's amber banner shows";
    const auto brass = [](Pixel p) { return p.r > 110 && p.r > p.b + 60 && p.g > p.b + 20; };
    const auto hull = [](Pixel p) { return p.g > p.r + 25 && p.g > p.b + 20; };
    for (int f = pressed; f <= next + 10; ++f) {
        Frame frame;
        ASSERT_TRUE(Load(frame, "phone", f)) << f;
        const int horn = frame.Count(0, bannerTop - 2, brass), tank = frame.Count(0, bannerTop - 2, hull);
        EXPECT_GT(horn + tank, 400) << "frame " << f << ": " << horn << " horn and " << tank
                                    << " tank pixels";
    }
}

/// A small window, of its kind by its shape and density.
struct Screen {
    const char* name;
    const char* size;
    int dpi;
};

void PrintTo(const Screen& screen, std::ostream* os) { *os << screen.name << " " << screen.size; }

class Fireworks : public WinFrames, public ::testing::WithParamInterface<Screen> {};

TEST_P(Fireworks, BurstInsideTheScreen) {
    const Screen& row = GetParam();
    const auto trace = Play(1, row.size, row.dpi, row.name);
    const int win = FrameOf(trace, "win"), shown = FrameOf(trace, "panel_shown");
    ASSERT_GT(win, 0);
    ASSERT_GT(shown, win);
    // A band round the screen's edge shows only the sky, dimmed or not, unless a burst is cut
    // there. The sky is a blend from top to bottom; a spark adds a colour off that blend.
    const float top[3] = {0.62f, 0.83f, 0.97f}, bottom[3] = {1.0f, 0.97f, 0.91f};
    int frames = 0, sparks = 0;
    // From the moment the bar has left the bottom edge until the panel has been in a second.
    for (int f = win + 20; f <= shown + 60; ++f, ++frames) {
        Frame frame;
        ASSERT_TRUE(Load(frame, row.name, f)) << f;
        const int w = frame.width, h = frame.height, band = 3;
        for (int y = 0; y < h; ++y) {
            const float t = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
            float sky[3], norm = 0;
            for (int k = 0; k < 3; ++k) {
                sky[k] = 255 * (top[k] + (bottom[k] - top[k]) * t);
                norm += sky[k] * sky[k];
            }
            for (int x = 0; x < w; ++x) {
                if (y >= band && y < h - band && x >= band && x < w - band) continue;
                const Pixel p = frame.At(x, y);
                const float c[3] = {static_cast<float>(p.r), static_cast<float>(p.g),
                                    static_cast<float>(p.b)};
                float dot = 0;
                for (int k = 0; k < 3; ++k) dot += c[k] * sky[k];
                // The sky dimmed by as much as this pixel is; a spark leaves a colour over.
                const float dim = dot / norm;
                float off = 0;
                for (int k = 0; k < 3; ++k) off = std::max(off, std::abs(c[k] - dim * sky[k]));
                sparks += off > 14 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(frames, 60);
    EXPECT_EQ(sparks, 0) << "pixels of fireworks cut by the screen's edges, over " << frames << " frames";
}

// A 5.2-inch phone, a 10-inch tablet, an 11.5-inch desktop window.
INSTANTIATE_TEST_SUITE_P(Sizes, Fireworks,
                         ::testing::Values(Screen{"phone", "270x480", 105}, Screen{"tablet", "480x360", 60},
                                           Screen{"desktop", "480x270", 48}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
