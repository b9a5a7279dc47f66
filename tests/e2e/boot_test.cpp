// Whole-program runs of the real binary on the real assets.
#include "run_game.h"
#include "testkit/engine/headless.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using e2e::RunGame;
using e2e::RunResult;
using e2e::Slurp;

/// How many lines of the output start with this.
int LinesStartingWith(const std::string& output, const std::string& start) {
    int n = 0;
    std::istringstream in(output);
    // rfind with position 0 can match only at the very start of the line, so a word in mid-line
    // does not count. An output of "warning: a\nok\nwarning: b" gives 2 for "warning: ", and empty
    // output gives 0.
    for (std::string line; std::getline(in, line);) n += line.rfind(start, 0) == 0 ? 1 : 0;
    return n;
}

// GoogleTest builds a fresh fixture object for each test, so a preference file or asset copy made
// by one test is not carried over in these members to the next.
class Boot : public ::testing::Test {
protected:
    // Has to stay the first member: members are initialised in order of declaration, and both dir
    // and prefs are taken from it.
    e2e::ScratchDir scratch{"e2e"};
    const std::filesystem::path& dir = scratch.Dir();
    // Only a path. A test that needs a stored file writes it before starting the game, and one
    // that needs none leaves it alone.
    std::string prefs = scratch.Path("prefs.json");
};

TEST_F(Boot, AStoredLevelSurvivesARunAndTheQuitIsLogged) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the game is started on the file.
    std::ofstream(prefs) << R"({"g_l": 5})";
    // The frame count lets the run end by itself, which matters because RunGame hands back a
    // finished result. The signal test further down leaves it out to get a run that goes on.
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
    // Compared whole rather than searched, so the file set aside must hold exactly the bytes that
    // were there. The next check then wants a new file at the old path, starting from level 0.
    EXPECT_EQ(Slurp(prefs + ".corrupt"), "not json at all");
    EXPECT_NE(Slurp(prefs).find("\"g_l\": 0"), std::string::npos);
}

TEST_F(Boot, AWrongFieldTypeFailsWithOneLineNamingFilePathAndExpectation) {
    const auto assets = dir / "assets";
    // The test overwrites a data file, so it works on a copy and leaves the source assets alone.
    // Without the recursive option the subfolders, data among them, would not be copied.
    std::filesystem::copy(testkit::SourceDir() + "/assets", assets, std::filesystem::copy_options::recursive);
    std::ofstream(assets / "data/GameConfig.json") << R"({ "type": "GameConfig", "goldBonus": "lots" })";
    RunResult r = RunGame("--headless --frames 3 --prefs " + prefs + " --assets " + assets.string());
    EXPECT_EQ(r.status, 2);
    const std::string expected = "snapfit: " + (assets / "data/GameConfig.json").string() +
                                 ": at /goldBonus: expected an integer, got the string \"lots\"";
    // Finding the text at 0 proves the message comes first, with nothing printed before it.
    // Together with the single newline counted next, it is the whole report.
    EXPECT_EQ(r.output.rfind(expected, 0), 0u) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << "one line";
}

// Each row is a preference path the run must not use; it exits with status 2 and one line,
// and what is there is left as it was.
TEST_F(Boot, APrefsPathItMustNotUseIsRefusedAndLeftAlone) {
    namespace fs = std::filesystem;
    struct Row {
        const char* what;
        // Run inside the loop, not when the table is built. The lambdas capture the test's locals
        // by reference, which is sound because table and locals live in the same test body.
        std::function<void()> make;
        std::string path;
        std::string line;
    };
    // Declared ahead of the table because its rows build their paths and expected lines from these
    // strings.
    const std::string folder = scratch.Path("folder"), readOnly = scratch.Path("read-only.json");
    const Row rows[] = {
        {"a folder", [&] { fs::create_directories(folder + "/inside"); }, folder,
         "snapfit: preference file " + folder + " is a folder, not a file\n"},
        // Replacing it would work, but the player marked it not to change.
        {"a read-only file",
         [&] {
             // The content goes in while the file can still be written. The write permission is
             // taken away only afterwards, once this temporary stream has closed.
             std::ofstream(readOnly) << R"({"g_l": 4})";
             fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
         },
         readOnly, "snapfit: preference file " + readOnly + " is read-only: nothing could be saved in it\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        r.make();
        // Level 7 differs from the stored 4, so if the run saved anything after all, the
        // comparison after the loop would show it.
        RunResult run = RunGame("--headless --frames 3 --level 7 --prefs " + r.path);
        EXPECT_EQ(run.status, 2);
        // Equality on the whole output, final newline included, rules out any further line such as
        // a warning or the quit log.
        EXPECT_EQ(run.output, r.line);
        EXPECT_FALSE(fs::exists(r.path + ".corrupt"));
    }
    // Looking for the inner folder shows that the outer one was neither replaced nor emptied.
    EXPECT_TRUE(fs::is_directory(folder + "/inside"));
    EXPECT_EQ(Slurp(readOnly), R"({"g_l": 4})");
}

// Each row is a preference file as a player, another version or a failing disk left it: the
// level is read from "g_l" (brought into range with a warning), every other key is kept as it
// was, and only what cannot be read at all goes aside (or is copied aside, when the level read
// is not a number and the save will replace it).
TEST_F(Boot, AStoredFileIsReadAsItWasLeft) {
    struct Row {
        const char* what;
        std::function<void()> make;
        // ordered_json keeps keys in insertion order and compares them in that order, so a save
        // that shuffled the player's keys would fail. Plain json sorts its keys and would hide
        // that.
        nlohmann::ordered_json after; // the file after the run, in its order
        // Empty is a demand too: the output may then hold no line at all that starts with
        // "warning: ".
        std::string warning;          // one warning holding this, or none when empty
        bool aside;                   // the file was kept as .corrupt
    };
    // In the expected values, nlohmann turns a brace list into an object when each element is a
    // pair starting with a string, and into an array otherwise. So {{"g_l", 3}, {"x", "y"}} is an
    // object while {1, "b"} and {nullptr, true} are arrays.
    const Row rows[] = {
        {"another key holding text",
         [&] { std::ofstream(prefs) << R"({"g_l": 3, "x": "y"})"; },
         {{"g_l", 3}, {"x", "y"}},
         "",
         false},
        {"other keys of every kind",
         [&] { std::ofstream(prefs) << R"({"o": {"a": [1, "b"]}, "g_l": 2, "l": [null, true], "f": 0.5})"; },
         {{"o", {{"a", {1, "b"}}}}, {"g_l", 2}, {"l", {nullptr, true}}, {"f", 0.5}},
         "",
         false},
        {"a level beyond 32 bits",
         [&] { std::ofstream(prefs) << R"({"g_l": 5000000000, "x": 1})"; },
         {{"g_l", 1000000000}, {"x", 1}},
         "warning: saved level 5000000000 is outside 0 to 1000000000; playing level 1000000000",
         false},
        {"a level below 0",
         [&] { std::ofstream(prefs) << R"({"g_l": -3})"; },
         {{"g_l", 0}},
         "warning: saved level -3 is outside 0 to 1000000000; playing level 0",
         false},
        {"a level that is not a number",
         [&] { std::ofstream(prefs) << R"({"g_l": "three"})"; },
         {{"g_l", 0}},
         "warning: preference file " + prefs + R"(: "g_l" holds "three", not a whole number; reading 0)",
         true},
        // Only the start's cost was the trouble: a gigabyte is set aside without being read.
        {"a file of a gigabyte",
         [&] {
             // The text opens like a good file with level 3 and is then stretched to 2^30 bytes,
             // the 1024 MB in the warning. The expected level is 0, not 3, so a run that picked
             // the level out of the beginning would fail.
             std::ofstream(prefs) << R"({"g_l": 3, "pad": ")";
             std::filesystem::resize_file(prefs, uintmax_t{1} << 30);
         },
         {{"g_l", 0}},
         "warning: preference file " + prefs + " is unreadable (larger than 1 MB: 1024 MB)",
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove(prefs);
        // Each row needs a clean start: a .corrupt file left by the row before would make the
        // check on aside pass or fail for the wrong reason. Removing a file that does not exist is
        // no error.
        std::filesystem::remove(prefs + ".corrupt");
        r.make();
        RunResult run = RunGame("--headless --frames 3 --prefs " + prefs);
        EXPECT_EQ(run.status, 0) << run.output;
        // Both sides are parsed values, so spacing and indentation in the saved file do not
        // matter, while values and key order do.
        EXPECT_EQ(nlohmann::ordered_json::parse(Slurp(prefs)), r.after) << Slurp(prefs);
        const int warnings = LinesStartingWith(run.output, "warning: ");
        EXPECT_EQ(warnings, r.warning.empty() ? 0 : 1) << run.output;
        if (!r.warning.empty()) {
            EXPECT_NE(run.output.find(r.warning), std::string::npos) << run.output;
        }
        EXPECT_EQ(std::filesystem::exists(prefs + ".corrupt"), r.aside);
    }
}

// With no home folder the game still plays, says once that the level is not kept, and writes
// nothing into the folder it was started from.
TEST_F(Boot, WithNoHomeFolderTheLevelIsKeptForTheRunOnly) {
    const std::string here = scratch.Path("here");
    std::filesystem::create_directories(here);
    // Three ways to have no usable home: the variables unset, set but empty, and set to relative
    // paths. If the relative ones were accepted, "home" or "data" would be created under the
    // current folder, which the emptiness check below would catch.
    for (const char* env :
         {"env -u HOME -u XDG_DATA_HOME ", "HOME= XDG_DATA_HOME= ", "HOME=home XDG_DATA_HOME=data "}) {
        SCOPED_TRACE(env);
        // No --prefs here, since naming a file would bypass the search for a home folder. The
        // second argument is shell text that sets the working folder and the environment for the
        // run.
        RunResult run = RunGame("--headless --frames 3 --level 4", "cd " + here + " && " + env);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(
            run.output.find(
                "warning: no home folder (neither XDG_DATA_HOME nor HOME names an absolute "
                "folder): the level is kept for this run only; --prefs FILE names a file to save it in\n"),
            std::string::npos)
            << run.output;
        EXPECT_TRUE(std::filesystem::is_empty(here)) << "nothing written where it was started";
    }
}

/// The program running in the background until it is signalled, its output in a file.
class Background {
public:
    // Returns as soon as the child is forked, with no promise that the game is up yet. Callers
    // wait for a sign of life, such as the lock seen by WaitForHolder, before relying on it.
    Background(const std::string& args, const std::string& output) {
        pid_ = ::fork();
        if (pid_ == 0) {
            // The leading exec makes the shell replace itself with the game, so pid_ is the game's
            // own process. Without it a signal could end the shell alone and leave the game
            // running.
            const std::string cmd = "exec " + std::string(SNAPFIT_EXE) + " " + args + " >" + output + " 2>&1";
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    // Covers a test that leaves early, for example through a failed ASSERT. SIGKILL cannot be
    // caught, so the wait inside Stop does not depend on the game cooperating.
    ~Background() {
        if (pid_ > 0) Stop(SIGKILL);
    }
    /// Signals it and returns its exit status (-1 when a signal ended it).
    int Stop(int signal) {
        ::kill(pid_, signal);
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
        // Once waited for, the process id may be given to some other process. Clearing it keeps
        // the destructor from signalling that one.
        pid_ = -1;
        // The exit status has meaning only after a normal exit. A game that handles SIGINT and
        // quits gives its own status, such as 0, while one killed by SIGINT gives -1.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

private:
    pid_t pid_ = -1;
};

/// Waits (at most a minute) until another process holds the preference file's lock.
bool WaitForHolder(const std::string& prefs) {
    // 600 tries with a sleep of 20 ms after each come to about 12 seconds, plus the time of the
    // calls themselves.
    for (int i = 0; i < 600; ++i) {
        // Opened without O_CREAT, so the probe never makes the lock file itself. Until the game
        // has created it, open fails and the loop simply tries again.
        const int fd = ::open((prefs + ".lock").c_str(), O_RDONLY);
        // LOCK_NB makes flock fail at once instead of waiting when another process has the lock,
        // and that failure is the answer sought. Success means that nobody holds it yet.
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        // Closing also gives up a lock the probe has just obtained. Kept open, it would shut out
        // the very game being waited for.
        if (fd >= 0) ::close(fd);
        if (held) return true;
        ::usleep(20'000);
    }
    return false;
}

TEST_F(Boot, EachQuitSignalEndsTheRunInOrderAndItHoldsItsFileUntilThen) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        // Starts every signal without a stored level, so the 3 found at the end must have been
        // saved by this pass and not by the one before.
        std::filesystem::remove(prefs);
        const std::string out = scratch.Path("out.txt");
        // No --frames, so only the signal ends this run. The object lives for one pass of the
        // loop, and its destructor cleans up if an assertion leaves the test first.
        Background first("--headless --level 3 --prefs " + prefs, out);
        ASSERT_TRUE(WaitForHolder(prefs)) << Slurp(out);
        ::usleep(200'000); // into its frames
        // A second instance on the same file says so and changes nothing.
        RunResult second = RunGame("--headless --frames 3 --level 7 --prefs " + prefs);
        EXPECT_EQ(second.status, 2);
        EXPECT_EQ(second.output,
                  "snapfit: preference file " + prefs + " is in use by another instance of the game\n");
        // 0 shows that the signal was handled and the program left normally; death by the signal
        // itself would give -1. Stop also waits for the exit, so the output and preference files
        // read next are final.
        EXPECT_EQ(first.Stop(signal), 0) << Slurp(out);
        EXPECT_NE(Slurp(out).find("---------------OnApplicationQuit"), std::string::npos) << Slurp(out);
        // The second instance asked for level 7, so finding 3 also shows that its refused start
        // left no mark.
        EXPECT_NE(Slurp(prefs).find("\"g_l\": 3"), std::string::npos) << Slurp(prefs);
    }
}
// Each row breaks one file of a copy of the real assets; the run exits with status 2 and
// one line naming the file, the JSON path and what was expected, before any frame.
struct BrokenAssetRow {
    const char* what;
    // Relative to the assets folder, like the path that opens the expected line.
    const char* file;
    const char* from; ///< The first occurrence of this text is replaced (all the file when empty)...
    // A std::string because a replacement may hold zero bytes, as the cut picture does; a plain C
    // string would end at the first of them.
    std::string to;   ///< ...by this.
    // May name another file than the one broken. Taking Insert1 out of the horn model is reported
    // against levels/horn/level.json, where the model and the piece are matched, not against the
    // model file.
    const char* line; ///< How the line starts after "snapfit: <assets>/".
};
// Names the row in the test log rather than dumping its bytes.
void PrintTo(const BrokenAssetRow& row, std::ostream* os) { *os << row.what; }

// Boot already derives from testing::Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class BrokenAssets : public Boot, public ::testing::WithParamInterface<BrokenAssetRow> {};

TEST_P(BrokenAssets, ExitWithTwoAndOneLine) {
    const BrokenAssetRow& row = GetParam();
    const auto assets = dir / "assets";
    std::filesystem::copy(testkit::SourceDir() + "/assets", assets, std::filesystem::copy_options::recursive);
    const auto file = assets / row.file;
    std::string text = Slurp(file.string());
    // An empty search text would be found at position 0 and insert instead of replacing, so it
    // gets its own branch that swaps the whole content.
    if (*row.from == '\0') {
        text = row.to;
    } else {
        const size_t at = text.find(row.from);
        // Stops the test when an asset has been edited and the row's text is gone. Going on would
        // call replace with npos, which throws, and the message would not say which text is
        // missing.
        ASSERT_NE(at, std::string::npos) << row.from;
        // For the float row, the 17 characters of "startSize": 0.09 give way to "startSize": 1e39,
        // and the rest of the scene stays as it was.
        text.replace(at, std::string(row.from).size(), row.to);
    }
    // Binary mode writes the bytes as they are, which the picture row needs.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    RunResult r = RunGame("--headless --frames 3 --prefs " + prefs + " --assets " + assets.string());
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_EQ(r.output.rfind("snapfit: " + assets.string() + "/" + row.line, 0), 0u) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    // An ordinary run with no stored file leaves one behind, so its absence shows that the run
    // stopped before saving.
    EXPECT_FALSE(std::filesystem::exists(prefs)) << "nothing is saved from a run that never started";
}

// The values sit just past a limit. 1e400 is too large for a double, while 1e39 fits a double but
// not a float, whose largest value is about 3.4e38. With 64 levels allowed, the 65th opening
// bracket is the first one too many, hence byte 65 although 100000 follow each other. The picture
// row passes its length, 29, because its literal contains zero bytes. Search texts must match the
// assets to the last space.
INSTANTIATE_TEST_SUITE_P(
    Rows, BrokenAssets,
    ::testing::Values(
        BrokenAssetRow{"a number too large for a double", "data/GameConfig.json", "",
                       R"({ "type": "GameConfig", "goldBonus": 1e400 })",
                       "data/GameConfig.json: not valid JSON: number overflow parsing '1e400'"},
        BrokenAssetRow{"nesting far deeper than any asset", "templates/pencil.json", "",
                       std::string(100000, '[') + std::string(100000, ']'),
                       "templates/pencil.json: at byte 65: expected values nested at most 64 deep"},
        BrokenAssetRow{
            "a float that overflows", "scenes/main.json", R"("startSize": 0.09)", R"("startSize": 1e39)",
            "scenes/main.json: at /objects/10/components/0/startSize: expected a number within the "
            "range of a float"},
        BrokenAssetRow{"a picture cut short after its header", "sprites/pencilbox/ruler.png", "",
                       std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x40\0\0\0\x40\x08\x06\0\0\0", 29),
                       "sprites/pencilbox/ruler.png: at /: cannot be decoded as a PNG picture"},
        BrokenAssetRow{"a template with two roots", "templates/pencil.json", "{ \"objects\": [",
                       R"({ "objects": [ { "name": "Stray" },)",
                       "templates/pencil.json: at /objects/1: expected one root object in a template"},
        BrokenAssetRow{"a key with a line break", "data/GameConfig.json", "",
                       R"({ "type": "GameConfig", "gold\nBonus": 1 })",
                       R"(data/GameConfig.json: at /gold\nBonus: unknown field "gold\nBonus" of GameConfig)"},
        BrokenAssetRow{"a level whose model lacks a slot", "templates/horn/model.json",
                       R"("fields": {"type": "Insert1"})", R"("fields": {"type": "Insert2"})",
                       "levels/horn/level.json: at /item: the model has no slot for Insert1"},
        BrokenAssetRow{
            "fireworks with a burst that has no spot", "scenes/main.json",
            R"("spots": [[0.15, 0.8], [0.85, 0.55], [0.6, 1.0]])", R"("spots": [[0.15, 0.8], [0.85, 0.55]])",
            "scenes/main.json: at /objects/7/components/0/spots: must hold one point for each of the 3 "
            "bursts, not 2"},
        BrokenAssetRow{
            "a bare game controller in a template", "templates/pencil.json",
            R"({"type": "Pencil", "speed": 6})",
            R"({"type": "Pencil", "speed": 6}, {"type": "GameController"})",
            "templates/pencil.json: at /objects/0/components/1/inputController: expected a reference "
            "to an InputController (this field must be set), got nothing"},
        BrokenAssetRow{
            "a game controller without its input", "scenes/main.json",
            R"({"type": "GameController", "inputController": {"ref": "gc"}, )",
            R"({"type": "GameController", )",
            "scenes/main.json: at /objects/2/components/0/inputController: expected a reference to "
            "an InputController (this field must be set), got nothing"},
        BrokenAssetRow{
            "a hand without lifted sprites", "scenes/main.json",
            R"("fingerUpSprites": [{"asset": "sprites/ui/hand1_up.png"}, {"asset": "sprites/ui/hand2_up.png"}])",
            R"("fingerUpSprites": [])",
            "scenes/main.json: at /objects/42/components/1/fingerUpSprites: expected at least one "
            "sprite, one for each hand look"},
        BrokenAssetRow{
            "a hand with one pressing sprite for two looks", "scenes/main.json",
            R"(, {"asset": "sprites/ui/hand2_down.png"}])", "]",
            "scenes/main.json: at /objects/42/components/1/fingerDownSprites: expected 2 sprites, one "
            "for each of fingerUpSprites, got 1"},
        BrokenAssetRow{
            "a hand sprite left null", "scenes/main.json", R"({"asset": "sprites/ui/hand1_down.png"})",
            "null",
            "scenes/main.json: at /objects/42/components/1/fingerDownSprites/0: expected a reference "
            "to a Sprite (this field must be set), got null"},
        BrokenAssetRow{
            "a slot far behind its model", "templates/horn/model.json",
            R"("position": [1.2, 0.3, 0], "layer": 6)", R"("position": [1.2, 0.3, 500], "layer": 6)",
            "levels/horn/level.json: at /item: the model's slot for Insert1 lies out of reach of the "
            "piece's sensor dropped over it"},
        BrokenAssetRow{
            "a model scaled to nothing", "templates/pencilbox/model.json", R"("position": [0, 1.2, 0], )",
            R"("position": [0, 1.2, 0], "scale": [0, 0, 0], )",
            "templates/pencilbox/model.json: at /objects/0/scale/0: expected a scale of 0.0001 to 10000 in "
            "magnitude (either sign), got the number 0"},
        BrokenAssetRow{
            "a slot a long way off", "templates/horn/model.json", R"("position": [1.2, 0.3, 0])",
            R"("position": [1e30, 0.3, 0])",
            "templates/horn/model.json: at /objects/2/position/0: expected a position from -10000 to "
            "10000, got the number 1e+30"},
        BrokenAssetRow{"an empty level list", "data/GameData.json", "",
                       R"({ "type": "GameData", "levelDatas": [] })",
                       "data/GameData.json: at /: levelDatas needs at least one level"}),
    [](const auto& row) {
        // GoogleTest accepts only letters, digits and underscores here and wants each name once,
        // so two rows must not share a description. "an empty level list" becomes
        // "an_empty_level_list".
        std::string name = row.param.what;
        // The cast in the test below matters because isalnum is undefined for negative values,
        // which a plain char can hold.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(Boot, BadOptionsExitWithTwoAndOneLine) {
    for (const char* args : {"--teleport", "--frames", "--size 12", "--dpi -3"}) {
        RunResult r = RunGame(args);
        EXPECT_EQ(r.status, 2) << args;
        // A usage text printed after the error would break this: a bad option gets exactly one
        // line, like a bad asset.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
}

TEST_F(Boot, VersionAndHelp) {
    // Only the name and the space after it are fixed, so a new version number does not touch this
    // test.
    EXPECT_EQ(RunGame("--version").output.rfind("snapfit ", 0), 0u);
    RunResult help = RunGame("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--headless"), std::string::npos);
}

} // namespace
