// The real game on the real assets, played whole by the program's own autoplay.
#include "run_game.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using e2e::Events;
using json = engine::Json;

// Lets the program play itself through eight wins without a window, then checks the saved level
// and the event trace it wrote. The fixture provides a temporary folder for both files and removes
// it afterwards. The trace is read only after the run has succeeded, and its order is what ties
// pencils to wins.
class RealGame : public ::testing::Test {
protected:
    RealGame() {
        dir = std::filesystem::temp_directory_path() / ("snapfit-real-" + std::to_string(::getpid()));
        // Clears anything left by an earlier process that had the same id.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~RealGame() override { std::filesystem::remove_all(dir); }
    std::string Path(const char* name) const { return (dir / name).string(); }
    std::filesystem::path dir;
};

TEST_F(RealGame, AutoplayWinsEightLevelsInTheirCycle) {
    std::ofstream(Path("prefs.json")) << R"({"g_l": 0})";
    const auto r =
        e2e::RunGame("--headless --autoplay 8 --prefs " + Path("prefs.json") + " --trace " + Path("t.jsonl"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(e2e::Slurp(Path("prefs.json")).find("\"g_l\": 8"), std::string::npos)
        << e2e::Slurp(Path("prefs.json"));

    const auto trace = e2e::ReadTrace(Path("t.jsonl"));
    std::vector<int> wins;
    for (const json& e : Events(trace, "win")) wins.push_back(e["index"].get<int>());
    EXPECT_EQ(wins, (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3}));
    // It presses the first card as soon as the strip rests, before the first-run guide comes,
    // and never waits long enough for a hint.
    EXPECT_TRUE(Events(trace, "hint_shown").empty());

    // Pencils fly only after index 0 is won, and none once the next level has loaded.
    int lastWin = -1;
    bool loadedSinceWin = true;
    int pencils = 0;
    for (const json& e : trace) {
        if (e["event"] == "win") {
            lastWin = e["index"].get<int>();
            loadedSinceWin = false;
        } else if (e["event"] == "level_loaded") {
            loadedSinceWin = true;
        } else if (e["event"] == "pencil") {
            ++pencils;
            EXPECT_EQ(lastWin, 0) << "a pencil at frame " << e["frame"];
            EXPECT_FALSE(loadedSinceWin) << "a pencil after the next level loaded, frame " << e["frame"];
        }
    }
    EXPECT_GT(pencils, 0);
}

TEST_F(RealGame, WithReducedMotionAutoplayWinsEveryLevel) {
    const auto r = e2e::RunGame("--headless --reduce-motion --level 0 --autoplay 4 --prefs " +
                                Path("prefs.json") + " --trace " + Path("t.jsonl"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Events(e2e::ReadTrace(Path("t.jsonl")), "win").size(), 4u);
}

} // namespace
