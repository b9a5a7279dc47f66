// Capture runs of the windowed program on SDL's offscreen driver: the hand, the capture
// frame's outline and the gizmos in a screenshot, and movies written frame by frame.
#include "run_game.h"

#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace {

using e2e::RunGame;
using e2e::RunResult;

struct Picture {
    struct Free {
        void operator()(unsigned char* p) const { stbi_image_free(p); }
    };
    std::unique_ptr<unsigned char, Free> pixels;
    int width = 0, height = 0;

    bool Load(const std::string& path) {
        int channels = 0;
        pixels.reset(stbi_load(path.c_str(), &width, &height, &channels, 4));
        return pixels != nullptr;
    }
    /// Pixel (x, y) from the top-left.
    const unsigned char* At(int x, int y) const {
        return pixels.get() +
               (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    }
    bool Red(int x, int y) const {
        const unsigned char* p = At(x, y);
        return p[0] > 230 && p[1] < 30 && p[2] < 30;
    }
    template <class F>
    int Count(int x0, int y0, int x1, int y1, F test) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) n += test(At(x, y)) ? 1 : 0;
        return n;
    }
};

class Capture : public ::testing::Test {
protected:
    RunResult RunWindowed(const std::string& args) {
        return RunGame("--prefs " + Path("prefs.json") + " " + args);
    }
    std::string Path(const std::string& name) const { return scratch.Path(name); }

    e2e::ScratchDir scratch{"capture"};

    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
    static void TearDownTestSuite() { unsetenv("SDL_VIDEODRIVER"); }
};

TEST_F(Capture, ATrailerFrameShowsTheHandTheFramesEdgesAndTheGizmos) {
    const std::string shot = Path("trailer.png"), touches = Path("touches.jsonl");
    RunResult r = RunWindowed("--level 0 --size 1920x1080 --hand --frame16x9 --debug --autoplay 1 --record " +
                              touches + " --screenshot " + shot);
    ASSERT_EQ(r.status, 0) << r.output;
    Picture p;
    ASSERT_TRUE(p.Load(shot));
    ASSERT_EQ(p.width, 1920);
    ASSERT_EQ(p.height, 1080);

    // The frame (658, 0, 603, 1080): red bars 10 wide down its left and right edges, the whole
    // height; nothing red just beyond them.
    for (int y : {2, 300, 540, 1077}) {
        for (int x : {653, 658, 662, 1257, 1261, 1266}) EXPECT_TRUE(p.Red(x, y)) << x << "," << y;
        for (int x : {650, 665, 1254, 1269}) EXPECT_FALSE(p.Red(x, y)) << x << "," << y;
    }

    // The hand, lifted, with its fingertip on the last touch (the continue button).
    const auto lines = e2e::ReadTrace(touches);
    ASSERT_FALSE(lines.empty());
    const int tipX = static_cast<int>(lines.back()["x"].get<double>());
    const int tipY = 1080 - static_cast<int>(lines.back()["y"].get<double>());
    const auto skin = [](const unsigned char* c) {
        return c[0] > 230 && c[1] > 190 && c[1] < 225 && c[2] > 150 && c[2] < 200;
    };
    EXPECT_GT(p.Count(tipX - 10, tipY, tipX + 10, tipY + 40, skin), 150)
        << "the pointing finger below the tip";
    EXPECT_EQ(p.Count(tipX - 30, tipY - 40, tipX + 30, tipY - 5, skin), 0) << "nothing of the hand above it";

    // The colliders' green wire boxes over the model, in the frame's upper middle.
    const auto wire = [](const unsigned char* c) { return c[1] > 200 && c[0] < 150 && c[2] < 150; };
    EXPECT_GT(p.Count(700, 150, 1220, 650, wire), 400);
    // The debug panel at the top-left: a dark box with light text.
    EXPECT_GT(p.Count(12, 12, 260, 90, [](const unsigned char* c) { return c[0] > 200 && c[2] > 200; }), 30);
}

TEST_F(Capture, AMovieIsEveryFrameDrawnTheSameEachTime) {
    // A card pressed and dragged up over the model, with the hand showing it.
    {
        std::ofstream touches(Path("touches.jsonl"));
        touches << R"({"frame":20,"finger":0,"phase":"down","x":30,"y":20})"
                   "\n"
                << R"({"frame":40,"finger":0,"phase":"move","x":80,"y":200})"
                   "\n"
                << R"({"frame":60,"finger":0,"phase":"up","x":90,"y":210})"
                   "\n";
    }
    for (const char* dir : {"a", "b"}) {
        RunResult r = RunWindowed("--level 0 --size 180x320 --replay " + Path("touches.jsonl") +
                                  " --hand --frames 120 --movie " + Path(dir));
        ASSERT_EQ(r.status, 0) << r.output;
    }
    for (int i = 0; i < 120; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", i);
        const std::string a = Path(std::string("a/") + name), b = Path(std::string("b/") + name);
        Picture p;
        ASSERT_TRUE(p.Load(a)) << a;
        EXPECT_EQ(p.width, 180);
        EXPECT_EQ(p.height, 320);
        ASSERT_EQ(e2e::Slurp(a), e2e::Slurp(b)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("a/frame_000120.png")));

    // Cropped to the frame: on 320 x 180 the unit is 11, the frame 99 wide.
    RunResult r =
        RunWindowed("--level 0 --size 320x180 --frames 3 --frame16x9 --movie-crop --movie " + Path("c"));
    ASSERT_EQ(r.status, 0) << r.output;
    Picture p;
    ASSERT_TRUE(p.Load(Path("c/frame_000002.png")));
    EXPECT_EQ(p.width, 99);
    EXPECT_EQ(p.height, 180);
}

TEST_F(Capture, AVideoIsMadeThroughFfmpegWhereItIsInstalled) {
    if (std::system("command -v ffmpeg > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg on PATH";
    // An odd width: the video is padded to even sizes.
    RunResult r = RunWindowed("--level 0 --size 181x320 --frames 30 --movie " + Path("clip.mp4"));
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string video = e2e::Slurp(Path("clip.mp4"));
    ASSERT_GT(video.size(), 1000u);
    EXPECT_EQ(video.substr(4, 4), "ftyp") << "an MP4 file";
}

TEST_F(Capture, AMovieThatCannotBeWrittenStopsTheRunBeforeItStarts) {
    // A folder with an earlier movie's frames: they are kept, not mixed with new ones.
    std::filesystem::create_directories(Path("old"));
    { std::ofstream(Path("old/frame_000000.png")) << "earlier"; }
    RunResult r = RunWindowed("--frames 2 --movie " + Path("old"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("already holds frames"), std::string::npos) << r.output;
    EXPECT_EQ(e2e::Slurp(Path("old/frame_000000.png")), "earlier");

    // A video without ffmpeg to make it.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", Path("empty").c_str(), 1);
    r = RunWindowed("--frames 2 --movie " + Path("m.mp4"));
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("needs ffmpeg"), std::string::npos) << r.output;
}

} // namespace
