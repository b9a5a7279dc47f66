// The program's automation surface, run whole on a small fixture game: autoplay, traces,
// replays and records.
#include "run_game.h"
#include "testkit/game/game_fixture.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using json = engine::Json;

using e2e::Drag;
using e2e::Events;
using e2e::ReadTrace;
using e2e::RunGame;
using e2e::RunResult;
using e2e::Slurp;

// Each test gets its own scratch folder holding a generated two-level game and a path for a
// preference file that does not exist yet. A test that needs a stored level writes that file
// itself before it starts the game.
class Automation : public ::testing::Test {
protected:
    Automation() {
        assets = (dir / "assets").string();
        testkit::WriteGameFixture(assets, 2);
        prefs = Path("prefs.json");
    }
    std::string Path(const std::string& name) const { return scratch.Path(name); }
    // The options end in a space so that callers can append theirs directly. Tests that leave out
    // --prefs on purpose must not use this.
    std::string Base() const { return "--assets " + assets + " --prefs " + prefs + " "; }

    e2e::ScratchDir scratch{"auto"};
    // Refers into scratch, so it has to be declared after it: members are initialised in
    // declaration order, and the constructor body already builds paths from it.
    const std::filesystem::path& dir = scratch.Dir();
    std::string assets;
    std::string prefs;
};

/// The replay checks run on the small fixture and on the real game's levels.
class AutomationOn : public Automation, public ::testing::WithParamInterface<bool> {
protected:
    AutomationOn() {
        // The base constructor has already written the fixture to the scratch folder; here only
        // the assets path is switched. Preferences, traces and recordings still go to the scratch
        // folder, so tests of this class must not write below assets.
        if (GetParam()) assets = std::string(SNAPFIT_SOURCE_DIR) + "/assets";
    }
};

INSTANTIATE_TEST_SUITE_P(Games, AutomationOn, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "RealLevels" : "Fixture";
                         });

// Three wins move the saved number on by three. A stored 4 plays levels 4, 5 and 6 and saves 7;
// --level 2 over a stored 9 plays 2, 3 and 4 and saves 5, which shows that the option wins over
// the store.
TEST_F(Automation, AutoplayWinsLevelsInTurnAndSavesTheLevelNumber) {
    struct Row {
        const char* stored; // the preference file before the run
        const char* level;  // extra options
        int start;
    };
    // The saved level, and --level over a saved one.
    for (Row row : {Row{R"({"g_l": 4})", "", 4}, Row{R"({"g_l": 9})", "--level 2", 2}}) {
        SCOPED_TRACE(row.start);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the game is started on the next line.
        std::ofstream(prefs) << row.stored;
        RunResult r =
            RunGame("--headless " + Base() + row.level + " --autoplay 3 --trace " + Path("t.jsonl"));
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(Slurp(prefs).find("\"g_l\": " + std::to_string(row.start + 3)), std::string::npos)
            << Slurp(prefs);

        const auto trace = ReadTrace(Path("t.jsonl"));
        ASSERT_FALSE(trace.empty());
        // Every event carries its frame (from 0, never going back) and its game time, 1/60 s a frame.
        long long lastFrame = 0;
        for (const json& e : trace) {
            ASSERT_TRUE(e["frame"].is_number_integer() && e["time"].is_number() && e["event"].is_string())
                << e;
            // Equal frames are allowed, since several events can fall in one frame. As lastFrame
            // starts at 0, the first pass also rejects a negative frame.
            EXPECT_GE(e["frame"].get<long long>(), lastFrame) << e;
            lastFrame = e["frame"].get<long long>();
            // The time may be off by one frame either way, plus a little for rounding: an event at
            // frame 60 must lie between about 0.983 and 1.017 seconds.
            EXPECT_NEAR(e["time"].get<double>(), static_cast<double>(lastFrame) / 60.0, 1.0 / 60.0 + 1e-4)
                << e;
        }
        // Levels start, start + 1, start + 2 are played (indices 0, 1, 0) and the next one loads.
        const auto loads = Events(trace, "level_loaded");
        // One load for each level played and one more after the last win. From start 4 these are
        // levels 4 to 7 with indices 0, 1, 0, 1. Both rows start on an even level, which is why
        // the win indices below can be fixed numbers; an odd start would break them.
        ASSERT_EQ(loads.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(loads[static_cast<size_t>(i)]["level"], row.start + i);
            EXPECT_EQ(loads[static_cast<size_t>(i)]["index"], (row.start + i) % 2);
            EXPECT_EQ(loads[static_cast<size_t>(i)]["cards"].size(), 4u);
            EXPECT_EQ(loads[static_cast<size_t>(i)]["slots"].size(), 4u);
        }
        const auto wins = Events(trace, "win");
        ASSERT_EQ(wins.size(), 3u);
        EXPECT_EQ(wins[0]["index"], 0);
        EXPECT_EQ(wins[1]["index"], 1);
        EXPECT_EQ(wins[2]["index"], 0);
        EXPECT_EQ(Events(trace, "finish").size(), 3u);
        EXPECT_EQ(Events(trace, "panel_shown").size(), 3u);
        EXPECT_EQ(Events(trace, "continue").size(), 3u);
        const auto drops = Events(trace, "drop");
        // Three levels of four cards make twelve drops, so autoplay may not miss once. A card
        // belongs in the slot of its own type, hence slot equals type.
        ASSERT_EQ(drops.size(), 12u);
        for (const json& d : drops) {
            EXPECT_TRUE(d["success"].get<bool>()) << d;
            EXPECT_EQ(d["slot"], d["type"]);
        }
        EXPECT_EQ(Events(trace, "card_pressed").size(), 12u);
        // Only the last save is checked, because the run may save more than once on its way.
        const auto saved = Events(trace, "saved");
        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(saved.back()["key"], "g_l");
        EXPECT_EQ(saved.back()["value"], row.start + 3);

        // Pencils fly only between a win of index 0 and the next level's load.
        bool volley = false;
        // The loop follows the trace in order: a win of index 0 opens the window, a win of index 1
        // or any level load closes it. The count is there so that a trace without a single pencil
        // fails instead of passing unchecked.
        int pencils = 0;
        for (const json& e : trace) {
            if (e["event"] == "win") volley = e["index"] == 0;
            if (e["event"] == "level_loaded") volley = false;
            if (e["event"] == "pencil") {
                EXPECT_TRUE(volley) << "a pencil at frame " << e["frame"];
                ++pencils;
            }
        }
        EXPECT_GT(pencils, 0);
    }
}

TEST_F(Automation, AStuckGameFailsWithinItsBudget) {
    // Continue only hides the panel: the next level never loads.
    std::string scene = Slurp(assets + "/scenes/main.json");
    const auto at = scene.find(R"("method": "OnContinue")");
    ASSERT_NE(at, std::string::npos);
    // 22 is the length of the text searched for above, quotes included: 8 for the key, 2 for the
    // colon and space, 12 for the value. Change both together, or the scene is no longer valid
    // JSON.
    scene.replace(at, 22, R"("method": "Hide")");
    std::ofstream(assets + "/scenes/main.json") << scene;
    RunResult r = RunGame("--headless " + Base() + "--autoplay 2");
    // Status 1 means the game ran but autoplay lost; bad input and lost outputs give 2. Level 0
    // itself is won, so the count in the message is 1 of 2.
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("snapfit: autoplay: the level after level 0 did not load within"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("(1 of 2 levels won)"), std::string::npos) << r.output;
}

TEST_F(Automation, WithoutAStoreNamedAnAutomatedRunLeavesThePlayersSaveAlone) {
    const std::string home = Path("home");
    std::filesystem::create_directories(home + "/data/snapfit");
    const std::string save = home + "/data/snapfit/prefs.json";
    std::ofstream(save) << "{\"g_l\": 5}\n";
    // Goes in front of the command as shell assignments, hence the trailing space. Both variables
    // point into the scratch folder, which keeps the test off the real save of whoever runs it.
    const std::string env = "HOME=" + home + " XDG_DATA_HOME=" + home + "/data ";
    // Autoplay, and a replay of its touches: both win a level, neither saves it for the player.
    RunResult played = RunGame("--headless --assets " + assets + " --level 0 --autoplay 1 --record " +
                                   Path("touches.jsonl") + " --trace " + Path("a.jsonl"),
                               env);
    ASSERT_EQ(played.status, 0) << played.output;
    RunResult replayed = RunGame("--headless --assets " + assets + " --level 0 --replay " +
                                     Path("touches.jsonl") + " --trace " + Path("b.jsonl"),
                                 env);
    ASSERT_EQ(replayed.status, 0) << replayed.output;
    for (const char* trace : {"a.jsonl", "b.jsonl"})
        EXPECT_FALSE(Events(ReadTrace(Path(trace)), "saved").empty())
            << trace << ": the run still saves, in memory";
    // The whole text is compared, final newline included, so even rewriting the file with the same
    // level would show.
    EXPECT_EQ(Slurp(save), "{\"g_l\": 5}\n");
}

TEST_F(Automation, PathsOnTheCommandLineMeanWhatTheyMeanInTheCallersFolder) {
    const std::string elsewhere = Path("elsewhere");
    // The recording goes into a subfolder of the caller's folder, so a program that resolved the
    // path from anywhere else would not find it there.
    std::filesystem::create_directories(elsewhere + "/in");
    RunResult recorded = RunGame("--headless " + Base() + "--level 0 --autoplay 1 --record in/touches.jsonl",
                                 "cd " + elsewhere + " && ");
    ASSERT_EQ(recorded.status, 0) << recorded.output;
    RunResult replayed =
        RunGame("--headless " + Base() + "--replay in/touches.jsonl --trace out.jsonl --log-file log.txt",
                "cd " + elsewhere + " && ");
    ASSERT_EQ(replayed.status, 0) << replayed.output;
    EXPECT_FALSE(Events(ReadTrace(elsewhere + "/out.jsonl"), "win").empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(elsewhere + "/log.txt"));

    // ./play too stays in the caller's folder (on this build, which is already made).
    if (std::string(SNAPFIT_PRESET).empty())
        GTEST_SKIP() << "this build is no preset's, so ./play cannot run it";
    // Passing the preset makes the script use the build under test. Everything after it repeats
    // the replay above, apart from the log file and the name of the trace.
    const std::string play = "cd " + elsewhere + " && SNAPFIT_PRESET=" + SNAPFIT_PRESET + " " +
                             SNAPFIT_SOURCE_DIR + "/play --headless " + Base() +
                             "--replay in/touches.jsonl --trace played.jsonl";
    FILE* pipe = popen((play + " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    // The character is kept in an int so that EOF stays distinct from every byte value. The pipe
    // is read to its end before pclose, since a child with much to say would otherwise be cut off
    // while still writing.
    for (int c; (c = std::fgetc(pipe)) != EOF;) output += static_cast<char>(c);
    ASSERT_EQ(pclose(pipe), 0) << output;
    EXPECT_EQ(ReadTrace(elsewhere + "/played.jsonl"), ReadTrace(elsewhere + "/out.jsonl"));
}

TEST_F(Automation, ARunOutOfFramesIsALostAutoplay) {
    // 200 frames are too few to win even the first level, so the frame limit ends the run before
    // autoplay gives up by itself.
    RunResult r = RunGame("--headless " + Base() + "--autoplay 2 --frames 200");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("after 200 frames with 0 of 2 levels won"), std::string::npos) << r.output;
}

// The strip at rest and the slots, from a short traced run.
struct Layout {
    std::map<int, std::array<double, 2>> card; // centre by type
    std::map<int, std::array<double, 2>> slot; // by type
    // The frame of the event that gave the card positions; drags must begin after it, or the cards
    // may still be moving.
    long long restFrame = 0;
};

// Needs a trace with at least one level_loaded event; at() throws without one. Both maps are keyed
// by type, so two cards of one type would merge into one entry, which the caller notices by
// checking for four.
Layout ReadLayout(const std::vector<json>& trace) {
    Layout l;
    const json loaded = Events(trace, "level_loaded").at(0);
    for (const json& s : loaded["slots"])
        l.slot[s["type"].get<int>()] = {s["screen"][0].get<double>(), s["screen"][1].get<double>()};
    // A row that fits is laid out at rest from the start; one that scrolls settles once first.
    const auto strips = Events(trace, "strip");
    const json strip = strips.empty() ? loaded : strips.front();
    l.restFrame = strip["frame"];
    for (const json& c : strip["cards"]) {
        const auto& r = c["screen"];
        // The card's rectangle is x, y, width, height, and a drag needs its centre: 100, 50, 80,
        // 120 gives 140, 110.
        l.card[c["type"].get<int>()] = {r[0].get<double>() + r[2].get<double>() / 2,
                                        r[1].get<double>() + r[3].get<double>() / 2};
    }
    return l;
}

TEST_P(AutomationOn, AReplayedWrongSlotAndEmptySpaceFailCleanly) {
    // A first run without touches only measures where cards and slots are, because the positions
    // differ between the fixture and the real levels.
    ASSERT_EQ(RunGame("--headless " + Base() + "--frames 60 --trace " + Path("layout.jsonl")).status, 0);
    const Layout layout = ReadLayout(ReadTrace(Path("layout.jsonl")));
    ASSERT_EQ(layout.card.size(), 4u);
    ASSERT_EQ(layout.slot.size(), 4u);

    // Card 1 over slot 3, then card 2 over the empty top of the screen.
    const long long first = layout.restFrame + 5, second = first + 40;
    // A drag lifts 11 frames after its press and the match event follows at most 16 later, so the
    // first is over by frame first + 27. The second press at first + 40 therefore meets a settled
    // game.
    std::ofstream(Path("replay.jsonl"))
        << Drag(first, layout.card.at(1), layout.slot.at(3)) << Drag(second, layout.card.at(2), {100, 1800});
    RunResult r =
        RunGame("--headless " + Base() + "--replay " + Path("replay.jsonl") + " --trace " + Path("t.jsonl"));
    ASSERT_EQ(r.status, 0) << r.output;
    const auto trace = ReadTrace(Path("t.jsonl"));

    const auto pressed = Events(trace, "card_pressed");
    ASSERT_EQ(pressed.size(), 2u);
    EXPECT_EQ(pressed[0]["type"], 1);
    EXPECT_EQ(pressed[0]["frame"], first);
    EXPECT_EQ(pressed[1]["type"], 2);
    struct Expect {
        int type, slot;
        long long lift;
    };
    // Slot 0 stands for no slot: the second card is let go over empty space.
    const Expect rows[] = {{1, 3, first + 11}, {2, 0, second + 11}};
    const auto drops = Events(trace, "drop");
    const auto matches = Events(trace, "match_event");
    ASSERT_EQ(drops.size(), 2u);
    ASSERT_EQ(matches.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(drops[i]["type"], rows[i].type);
        EXPECT_EQ(drops[i]["slot"], rows[i].slot);
        EXPECT_EQ(drops[i]["success"], false);
        EXPECT_EQ(drops[i]["frame"], rows[i].lift);
        EXPECT_EQ(matches[i]["type"], 0);
        EXPECT_EQ(matches[i]["success"], false);
        // 15 frames are a quarter of a second at 60 a second; one frame more is accepted.
        const long long after = matches[i]["frame"].get<long long>() - rows[i].lift;
        EXPECT_TRUE(after == 15 || after == 16) << after;
    }
    // Nothing was won or removed: whenever the strip rests it holds the four cards in order.
    EXPECT_TRUE(Events(trace, "win").empty());
    for (const json& strip : Events(trace, "strip")) {
        ASSERT_EQ(strip["cards"].size(), 4u) << strip;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(strip["cards"][static_cast<size_t>(i)]["id"], i);
            EXPECT_EQ(strip["cards"][static_cast<size_t>(i)]["type"], i + 1);
        }
    }
}

TEST_P(AutomationOn, ARecordedSessionReplaysToTheSameTrace) {
    std::ofstream(prefs) << R"({"g_l": 1})";
    RunResult live = RunGame("--headless " + Base() + "--autoplay 1 --record " + Path("touches.jsonl") +
                             " --trace " + Path("a.jsonl"));
    ASSERT_EQ(live.status, 0) << live.output;
    // The live run has saved level 2 by now. Putting 1 back gives the replay the same starting
    // state, and it means that the 2 found at the end was saved by the replay.
    std::ofstream(prefs) << R"({"g_l": 1})";
    RunResult replay =
        RunGame("--headless " + Base() + "--replay " + Path("touches.jsonl") + " --trace " + Path("b.jsonl"));
    ASSERT_EQ(replay.status, 0) << replay.output;
    const std::string a = Slurp(Path("a.jsonl"));
    // Two empty traces would be equal too, so the live one must contain a win. The files are then
    // compared as raw text: an event one frame late is a failure.
    EXPECT_NE(a.find("\"event\":\"win\""), std::string::npos);
    EXPECT_EQ(a, Slurp(Path("b.jsonl")));
    EXPECT_NE(Slurp(prefs).find("\"g_l\": 2"), std::string::npos);
}

// Each row is a run whose outputs cannot all be written (/dev/full takes nothing): it plays
// to its end, then says for each lost output which it is and why, and exits with status 2.
TEST_F(Automation, EachLostOutputIsOneLineAndStatusTwo) {
    const std::string full = "/dev/full";
    struct Row {
        std::string args;
        std::vector<std::string> lines; // each once in the output
    };
    const std::string space = "No space left on device";
    const Row rows[] = {
        {"--trace " + full, {"snapfit: cannot write the trace file '/dev/full': " + space}},
        // One failing does not leave the others unsaid (the WAV's header is written at its close).
        {"--trace " + full + " --record " + full + " --wav " + full,
         {"snapfit: cannot write the trace file '/dev/full': " + space,
          "snapfit: cannot write the record file '/dev/full': " + space,
          "snapfit: cannot write the WAV file '/dev/full': " + space}},
        // The log goes on to standard error, and says once that its file lost it.
        {"--log-file " + full,
         {"warning: cannot write to the log file '/dev/full': " + space + "; the log goes on without it",
          "info: ---------------OnApplicationQuit"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        RunResult r = RunGame("--headless " + Base() + "--level 0 --autoplay 1 " + row.args);
        EXPECT_EQ(r.status, 2) << r.output;
        for (const std::string& line : row.lines) {
            // The added newline makes the match run to the end of its line. The second search
            // starts one character further on; if the first found nothing, at + 1 wraps to 0 and
            // the second finds nothing either, so only the first check fails.
            const size_t at = r.output.find(line + "\n");
            EXPECT_NE(at, std::string::npos) << line << "\n" << r.output;
            EXPECT_EQ(r.output.find(line + "\n", at + 1), std::string::npos) << "once: " << r.output;
        }
    }
}

// "-" is standard output for the outputs written as a stream, and names no file.
TEST_F(Automation, ADashWritesAStreamToStandardOutput) {
    // The run starts in an empty folder, while assets and preferences lie outside it, so anything
    // found there afterwards was made by the option under test.
    const std::string here = Path("here");
    std::filesystem::create_directories(here);
    struct Row {
        const char* option;
        const char* shows; // in the output
    };
    // The quit line is expected twice in a row for the log: once from standard error, where the
    // log goes anyway, and once from standard output.
    const Row rows[] = {
        {"--trace", R"("event":"win")"},
        {"--record", R"({"snapfit":)"},
        {"--log-file", "info: ---------------OnApplicationQuit\ninfo: ---------------OnApplicationQuit"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.option);
        RunResult r = RunGame("--headless " + Base() + "--level 0 --autoplay 1 " + row.option + " -",
                              "cd " + here + " && ");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(row.shows), std::string::npos) << r.output;
        EXPECT_TRUE(std::filesystem::is_empty(here)) << "no file named -";
    }
}

TEST_F(Automation, BadInputExitsWithTwoAndLosesNothing) {
    std::ofstream(prefs) << R"({"g_l": 3})";
    std::ofstream(Path("old.jsonl")) << "kept\n";
    std::ofstream(Path("bad.jsonl")) << R"({"frame":1,"finger":0,"phase":"down","x":1,"y":2})"
                                        "\n"
                                     << R"({"frame":2,"finger":0,"phase":"tap","x":1,"y":2})"
                                        "\n";
    // This frame is 2 to the power 40, one above the largest accepted value.
    std::ofstream(Path("far.jsonl")) << R"({"frame":1099511627776,"finger":0,"phase":"down","x":1,"y":2})"
                                        "\n";
    struct Row {
        std::string args;
        std::string mentions;
    };
    const Row rows[] = {
        {"--replay " + Path("missing.jsonl"),
         "cannot read the replay file '" + Path("missing.jsonl") + "': No such file or directory"},
        // Past the longest run --frames allows: the replay could never end.
        {"--replay " + Path("far.jsonl"), "line 1: \"frame\" must be a whole number from 0 to 1099511627775"},
        {"--replay " + Path("bad.jsonl"), "line 2: \"phase\""},
        {"--autoplay 1 --replay " + Path("bad.jsonl"), "cannot be used together"},
        {"--record " + Path("no/such/dir/r.jsonl"), "cannot write the record file"},
    };
    for (const Row& row : rows) {
        // Each row names the same existing file as its trace. The check after the loop thus covers
        // all of them: input must be refused before the trace file is opened and emptied.
        RunResult r = RunGame("--headless " + Base() + row.args + " --trace " + Path("old.jsonl"));
        EXPECT_EQ(r.status, 2) << row.args;
        EXPECT_NE(r.output.find(row.mentions), std::string::npos) << r.output;
        // Exactly one newline means that the error is the whole output, with no log lines from a
        // game that had already started.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_EQ(Slurp(prefs), R"({"g_l": 3})");
    }
    // The bad replay was read before the trace was opened.
    EXPECT_EQ(Slurp(Path("old.jsonl")), "kept\n");
}

} // namespace
