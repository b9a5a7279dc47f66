// Whole-program runs of the real binary on the real assets.
#include "run_game.h"
#include "testkit/headless.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using e2e::RunGame;
using e2e::RunResult;
using e2e::Slurp;

class Boot : public ::testing::Test {
protected:
    e2e::ScratchDir scratch{"e2e"};
    const std::filesystem::path& dir = scratch.Dir();
    std::string prefs = scratch.Path("prefs.json");
};

TEST_F(Boot, AStoredLevelSurvivesARunAndTheQuitIsLogged) {
    std::ofstream(prefs) << R"({"g_l": 5})";
    RunResult r = RunGame("--headless --frames 3 --prefs " + prefs);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("---------------OnApplicationQuit"), std::string::npos) << r.output;
    EXPECT_NE(Slurp(prefs).find("\"g_l\": 5"), std::string::npos) << Slurp(prefs);
}

TEST_F(Boot, WithNoFileTheRunStartsAtZeroAndLeavesAFile) {
    RunResult r = RunGame("--headless --frames 3 --prefs " + prefs);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(Slurp(prefs).find("\"g_l\": 0"), std::string::npos) << Slurp(prefs);
}

TEST_F(Boot, AGarbageFileIsKeptAsideWithAWarning) {
    std::ofstream(prefs) << "not json at all";
    RunResult r = RunGame("--headless --frames 3 --prefs " + prefs);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("warning: preference file " + prefs), std::string::npos) << r.output;
    EXPECT_EQ(Slurp(prefs + ".corrupt"), "not json at all");
    EXPECT_NE(Slurp(prefs).find("\"g_l\": 0"), std::string::npos);
}

TEST_F(Boot, AWrongFieldTypeFailsWithOneLineNamingFilePathAndExpectation) {
    const auto assets = dir / "assets";
    std::filesystem::copy(testkit::SourceDir() + "/assets", assets, std::filesystem::copy_options::recursive);
    std::ofstream(assets / "data/GameConfig.json") << R"({ "type": "GameConfig", "goldBonus": "lots" })";
    RunResult r = RunGame("--headless --frames 3 --prefs " + prefs + " --assets " + assets.string());
    EXPECT_EQ(r.status, 2);
    const std::string expected = "snapfit: " + (assets / "data/GameConfig.json").string() +
                                 ": at /goldBonus: expected an integer, got the string \"lots\"";
    EXPECT_EQ(r.output.rfind(expected, 0), 0u) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << "one line";
}

TEST_F(Boot, BadOptionsExitWithTwoAndOneLine) {
    for (const char* args : {"--teleport", "--frames", "--size 12", "--dpi -3"}) {
        RunResult r = RunGame(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
}

TEST_F(Boot, VersionAndHelp) {
    EXPECT_EQ(RunGame("--version").output.rfind("snapfit ", 0), 0u);
    RunResult help = RunGame("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--headless"), std::string::npos);
}

} // namespace
