// Capture runs of the windowed program on SDL's offscreen driver: the hand, the capture
// frame's outline and the gizmos in a screenshot, and movies written frame by frame.
#include "picture.h"
#include "run_game.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using e2e::RunGame;
using e2e::RunResult;

struct Shot : e2e::Picture {
    bool Red(int x, int y) const {
        const unsigned char* p = Bytes(x, y);
        return p[0] > 230 && p[1] < 30 && p[2] < 30;
    }
    template <class F>
    int Count(int x0, int y0, int x1, int y1, F test) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) n += test(Bytes(x, y)) ? 1 : 0;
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
    Shot p;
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
        Shot p;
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
    Shot p;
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

// Each row is a --movie and what is there before: the kind is chosen by a case-blind
// extension, an unknown one is refused, and neither a video nor a folder of frames already
// there is ever written over. A stand-in ffmpeg writes what it is given, so the rows run
// without one installed.
TEST_F(Capture, AMovieIsMadeOnlyWhereNothingEarlierIsLost) {
    std::filesystem::create_directories(Path("bin"));
    const auto script = [&](const std::string& name, const std::string& body) {
        std::ofstream(Path("bin/" + name)) << "#!/bin/sh\n" << body;
        std::filesystem::permissions(Path("bin/" + name), std::filesystem::perms::owner_all);
    };
    script("ffmpeg", "for last; do :; done\ncat > \"$last\"\n");
    struct Row {
        const char* what;
        std::function<void()> before;
        std::string args;
        const char* path; // ffmpeg on PATH: "bin", or none
        int status;
        std::string says;                 // a part of the one line of a refusal
        std::function<void()> afterwards; // what the run left
    };
    const auto holds = [&](const std::string& name, const std::string& text) {
        return [&, name, text] { EXPECT_EQ(e2e::Slurp(Path(name)), text) << name; };
    };
    const auto absent = [&](const std::string& name) {
        return [&, name] { EXPECT_FALSE(std::filesystem::exists(Path(name))) << name; };
    };
    const std::string frames = "--level 0 --size 32x32 --frames 2 --movie ";
    const Row rows[] = {
        {"a video, its extension in capitals", [] {}, frames + Path("clip.MP4"), "bin", 0, "",
         [&] { EXPECT_EQ(std::filesystem::file_size(Path("clip.MP4")), 2u * 32 * 32 * 4) << "two frames"; }},
        {"a name without an extension is a folder of frames", [] {}, frames + Path("shots"), "bin", 0, "",
         [&] { EXPECT_TRUE(std::filesystem::exists(Path("shots/frame_000001.png"))); }},
        {"a folder named as one, whatever its extension", [] {}, frames + Path("shots.v2/"), "bin", 0, "",
         [&] { EXPECT_TRUE(std::filesystem::exists(Path("shots.v2/frame_000001.png"))); }},
        {"an extension no writer makes", [] {}, frames + Path("clip.avi"), "bin", 2,
         "writes an .mp4 video or a folder of PNG frames", absent("clip.avi")},
        {"a video already there", [&] { std::ofstream(Path("old.mp4")) << "earlier"; },
         frames + Path("old.mp4"), "bin", 2,
         "the movie file '" + Path("old.mp4") + "' already exists; give a new name",
         holds("old.mp4", "earlier")},
        {"a folder with an earlier movie's frames",
         [&] {
             std::filesystem::create_directories(Path("old"));
             std::ofstream(Path("old/frame_000000.png")) << "earlier";
         },
         frames + Path("old"), "bin", 2, "already holds frames", holds("old/frame_000000.png", "earlier")},
        {"a video without ffmpeg to make it", [] {}, frames + Path("m.mp4"), "empty", 2, "needs ffmpeg",
         absent("m.mp4")},
        {"a run that ends before its first frame takes its empty video back", [] {},
         frames + Path("early.mp4") + " --assets " + Path("no-assets"), "bin", 2, "asset",
         absent("early.mp4")},
        {"an ffmpeg that fails", [&] { script("ffmpeg", "cat > /dev/null; exit 3\n"); },
         frames + Path("failed.mp4"), "bin", 2,
         "ffmpeg could not write the movie '" + Path("failed.mp4") + "' (it exited with status 3)", [] {}},
    };
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        r.before();
        setenv("PATH", (Path(r.path) + ":" + path).c_str(), 1);
        RunResult run = RunWindowed(r.args);
        setenv("PATH", path.c_str(), 1);
        EXPECT_EQ(run.status, r.status) << run.output;
        if (r.status != 0) {
            EXPECT_NE(run.output.find(r.says), std::string::npos) << run.output;
            size_t errors = run.output.rfind("snapfit: ", 0) == 0 ? 1 : 0;
            for (size_t at = run.output.find("\nsnapfit: "); at != std::string::npos;
                 at = run.output.find("\nsnapfit: ", at + 1))
                ++errors;
            EXPECT_EQ(errors, 1u) << "one line says what is wrong: " << run.output;
        }
        r.afterwards();
    }
}

} // namespace
