/*
 * Drives the PlayerPrefs store against real files in a temporary folder and checks what it reads,
 * writes, refuses and moves aside. Most tests put a file in place, open it, change a key and then
 * parse the file again, because SetInt and DeleteKey are expected to reach the disk at once,
 * without a call to Save. PlayerPrefs is used through static calls, so its open file and values
 * are shared state; opening the same path again is how a test makes it read the file afresh. The
 * captured log is part of the contract: quiet cases expect no line, bad files one warning. Tests
 * of a refused Open also check that later writes leave the path alone.
 */
#include "platform/prefs/player_prefs.h"
#include "testkit/engine/headless.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace engine;

namespace {

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, just as an empty file does, so a test that cares whether the file exists has to check
// that separately.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Prefs : public testkit::Headless {
protected:
    // The round-trip test opens this path without making the save folder first, so the store has
    // to create missing folders itself.
    std::string File() { return TempDir() + "/save/prefs.json"; }
};

TEST_F(Prefs, ValuesRoundTripThroughTheFile) {
    PlayerPrefs::Open(File());
    EXPECT_EQ(PlayerPrefs::GetInt("g_l"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("g_l", 7), 7);
    EXPECT_FALSE(PlayerPrefs::HasKey("g_l"));
    PlayerPrefs::SetInt("g_l", 12);
    PlayerPrefs::SetInt("low", INT_MIN);
    PlayerPrefs::SetInt("high", INT_MAX);
    PlayerPrefs::SetInt("gone", 1);
    PlayerPrefs::DeleteKey("gone");

    // Nothing calls Save or Close before this second Open: the values below can only be right if
    // each SetInt and DeleteKey had already been written out.
    PlayerPrefs::Open(File());
    EXPECT_EQ(PlayerPrefs::GetInt("g_l"), 12);
    EXPECT_EQ(PlayerPrefs::GetInt("low"), INT_MIN);
    EXPECT_EQ(PlayerPrefs::GetInt("high"), INT_MAX);
    EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
    // Comparing the whole document shows that the deleted key has left the file too, and that the
    // store adds no keys of its own.
    EXPECT_EQ(testkit::ParsedJson(ReadText(File())),
              engine::Json({{"g_l", 12}, {"low", INT_MIN}, {"high", INT_MAX}}))
        << "in the order the keys were first written";
    EXPECT_EQ(log.Lines().size(), 0u) << log.All();
}

TEST_F(Prefs, ALeftoverTemporaryFileNeverReplacesTheFile) {
    WriteFile("save/prefs.json", R"({"g_l": 3})");
    WriteFile("save/prefs.json.tmp", R"({"g_l": 99})"); // A write cut short before its rename.
    // The two files hold different levels, 3 and 99, so the value read tells which of them was
    // used.
    PlayerPrefs::Open(File());
    EXPECT_EQ(PlayerPrefs::GetInt("g_l"), 3);
    EXPECT_EQ(testkit::ParsedJson(ReadText(File()))["g_l"], 3);
    EXPECT_FALSE(std::filesystem::exists(File() + ".tmp")) << "removed at the start";

    PlayerPrefs::SetInt("g_l", 4);
    EXPECT_EQ(testkit::ParsedJson(ReadText(File()))["g_l"], 4) << "every write leaves a whole file";
    EXPECT_FALSE(std::filesystem::exists(File() + ".tmp"));
}

// A temporary file that was never renamed may be incomplete, so even with no main file beside it
// the store starts empty instead of promoting it.
TEST_F(Prefs, ATemporaryFileAloneIsNotTakenForTheFile) {
    WriteFile("save/prefs.json.tmp", R"({"g_l": 99})");
    PlayerPrefs::Open(File());
    EXPECT_FALSE(PlayerPrefs::HasKey("g_l"));
}

// Each row is a file the store cannot use: it goes aside whole and the store starts empty.
class CorruptPrefs : public Prefs, public ::testing::WithParamInterface<std::string> {};

TEST_P(CorruptPrefs, IsMovedAsideWithAWarningAndTheStoreStartsEmpty) {
    WriteFile("save/prefs.json", GetParam());
    PlayerPrefs::Open(File());
    EXPECT_FALSE(PlayerPrefs::HasKey("g_l"));
    // The path of the moved file contains the path of the original, so this count and the next
    // match the same line: together they ask for exactly one warning, and it must name both the
    // file and where it went.
    EXPECT_EQ(log.Count(LogLevel::Warning, File()), 1) << log.All();
    EXPECT_EQ(log.Count(LogLevel::Warning, File() + ".corrupt"), 1) << log.All();
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_EQ(ReadText(File() + ".corrupt"), GetParam()) << "kept as it was";

    PlayerPrefs::SetInt("g_l", 2);
    // Reopening proves that the moved file no longer gets in the way: the write above made a new
    // file at the old path, and that one is read normally.
    PlayerPrefs::Open(File());
    EXPECT_EQ(PlayerPrefs::GetInt("g_l"), 2) << "a fresh file from the next write";
}

// The last row fixes the nesting limit from above: one object around 64 arrays is 65 levels and is
// rejected, while KeysItDoesNotReadAreKeptWhateverTheyHold reads a file of 64 levels. Change both
// if the limit moves.
INSTANTIATE_TEST_SUITE_P(Rows, CorruptPrefs,
                         ::testing::Values("",                  // empty
                                           "{\"g_l\": 3",       // cut short
                                           "[1, 2]",            // not an object
                                           R"({"g_l": 1e400})", // beyond a double
                                           "\xff\xfe{}",        // not text
                                           std::string(R"({"x": )") + std::string(64, '[') + // 65 deep
                                               std::string(64, ']') + "}"));

// Keys the store is never asked for are the player's (or another version's): whatever they
// hold goes back as it was, in its place, when the store writes the key it was asked for.
TEST_F(Prefs, KeysItDoesNotReadAreKeptWhateverTheyHold) {
    const std::string stored =
        std::string(R"({"x": "y", "g_l": 3, "o": {"a": [1, 2.5, "three"], "n": null},)"
                    R"( "list": [true, {"deep": [[]]}], "f": 0.1, "big": 5000000000,)"
                    R"( "huge": 18446744073709551615, "text": "caf\u00e9 \n", "nest": )") +
        std::string(63, '[') + std::string(63, ']') + "}"; // 64 deep with the file's own
    WriteFile("save/prefs.json", stored);
    PlayerPrefs::Open(File());
    EXPECT_EQ(PlayerPrefs::GetInt("g_l"), 3);
    EXPECT_TRUE(PlayerPrefs::HasKey("o"));
    PlayerPrefs::SetInt("g_l", 4);
    PlayerPrefs::SetInt("new", 1);
    // Expected is built by parsing the same text and making the same two edits, so the check is on
    // values, not spelling: the store may format numbers, escapes and spaces differently.
    engine::Json expected = testkit::ParsedJson(stored);
    expected["g_l"] = 4;
    expected["new"] = 1;
    EXPECT_EQ(testkit::ParsedJson(ReadText(File())), expected) << ReadText(File());
    EXPECT_EQ(log.Lines().size(), 0u) << log.All();

    // A key can be deleted even when its value is one the store could not have read as a number.
    PlayerPrefs::DeleteKey("o");
    expected.erase("o");
    EXPECT_EQ(testkit::ParsedJson(ReadText(File())), expected) << ReadText(File());
}

// A value under a key that is read: a whole number in any spelling reads as itself (held
// within the reader's range); anything else reads as the default, with one warning however
// often it is read, and stays in the file until the key is written, and in a copy kept aside.
TEST_F(Prefs, AReadValueIsAWholeNumberOrTheDefaultWithOneWarning) {
    struct Row {
        const char* value;
        int64_t wide; // GetInt64, default 7
        int narrow;   // GetInt, default 7
        bool warned;
    };
    // GetInt narrows by clamping, not by cutting off bits: 5000000000 is above 2147483647, so it
    // reads as INT_MAX, while GetInt64 returns it unchanged. 1e300 counts as a whole number and is
    // clamped in both, whereas 3.5 is not rounded but gives the default.
    const Row rows[] = {
        {"5000000000", 5000000000, INT_MAX, false},
        {"-5000000000", -5000000000, INT_MIN, false},
        {"5e9", 5000000000, INT_MAX, false},                 // a whole number written as a float
        {"3.0", 3, 3, false},                                //
        {"18446744073709551615", INT64_MAX, INT_MAX, false}, // beyond int64_t: its nearer end
        {"1e300", INT64_MAX, INT_MAX, false},                //
        {"-1e300", INT64_MIN, INT_MIN, false},               //
        {"3.5", 7, 7, true},                                 // not whole
        {"\"3\"", 7, 7, true},                               // text
        {"true", 7, 7, true},
        {"null", 7, 7, true},
        {"[3]", 7, 7, true},
        {"{\"v\":3}", 7, 7, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        // The counts below are per row, so lines from the row before must go first.
        log.Clear();
        const std::string text = std::string(R"({"g_l": )") + r.value + "}";
        WriteFile("save/prefs.json", text);
        PlayerPrefs::Open(File());
        // Both getters read the same key, which makes two reads of a bad value; the single warning
        // expected below shows that the second read does not repeat it.
        EXPECT_EQ(PlayerPrefs::GetInt64("g_l", 7), r.wide);
        EXPECT_EQ(PlayerPrefs::GetInt("g_l", 7), r.narrow);
        EXPECT_EQ(
            log.Count(LogLevel::Warning, File() + ": \"g_l\" holds " + r.value + ", not a whole number"),
            r.warned ? 1 : 0)
            << log.All();
        EXPECT_EQ(log.Lines().size(), r.warned ? 1u : 0u) << log.All();
        // Writing a different key rewrites the whole file, which is the moment an unreadable value
        // could be lost or replaced by the default.
        PlayerPrefs::SetInt("other", 1);
        EXPECT_EQ(testkit::ParsedJson(ReadText(File()))["g_l"], testkit::ParsedJson(r.value))
            << "kept until the key is written";
        // Here the .corrupt file is a copy, unlike in CorruptPrefs: the original stays in use, and
        // a copy exists only for rows that warned.
        ASSERT_EQ(std::filesystem::exists(File() + ".corrupt"), r.warned);
        if (r.warned) {
            PlayerPrefs::SetInt("g_l", 4);
            EXPECT_EQ(testkit::ParsedJson(ReadText(File() + ".corrupt"))["g_l"], testkit::ParsedJson(r.value))
                << "the value as read outlives the key's next write";
            // Without this the copy would still be there for the next row, whose existence check
            // would then pass on an old file.
            std::filesystem::remove(File() + ".corrupt");
        }
    }
}

// Anything over a megabyte is no store this program wrote: it is kept aside unread, so a
// huge file costs the start neither its time nor its memory.
TEST_F(Prefs, AFileOverAMegabyteIsKeptAsideUnread) {
    namespace fs = std::filesystem;
    struct Row {
        const char* what;
        uintmax_t size;
        const char* reason;
    };
    // The size in the message is in whole megabytes, rounded down: 1048577 bytes shows as 1 MB and
    // 1073741824 bytes as 1024 MB.
    const Row rows[] = {
        {"a byte over", (1u << 20) + 1, "(larger than 1 MB: 1 MB)"},
        {"a gigabyte, sparse", uintmax_t{1} << 30, "(larger than 1 MB: 1024 MB)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        log.Clear();
        // An ofstream does not create folders, and this test writes the file without the WriteFile
        // helper.
        fs::create_directories(fs::path(File()).parent_path());
        fs::remove(File() + ".corrupt");
        { std::ofstream(File(), std::ios::binary | std::ios::trunc) << R"({"g_l": 3, "pad": ")"; }
        fs::resize_file(File(), r.size); // the rest reads as NUL bytes, and takes no disk
        PlayerPrefs::Open(File());
        EXPECT_FALSE(PlayerPrefs::HasKey("g_l"));
        EXPECT_EQ(log.Count(LogLevel::Warning,
                            File() + " is unreadable " + r.reason + "; kept as " + File() + ".corrupt"),
                  1)
            << log.All();
        EXPECT_EQ(log.Lines().size(), 1u) << log.All();
        // Comparing sizes shows that the file was kept at full length without reading a gigabyte
        // back.
        EXPECT_EQ(fs::file_size(File() + ".corrupt"), r.size);
        EXPECT_FALSE(fs::exists(File()));
    }
    // A megabyte exactly is still read.
    std::string text = R"({"g_l": 3, "pad": ")";
    // The 2 leaves room for the closing quote and brace: 19 characters of opening text, 1048555 of
    // padding and 2 to close make 1048576, the largest size still accepted.
    text += std::string((1u << 20) - text.size() - 2, 'x') + "\"}";
    ASSERT_EQ(text.size(), 1u << 20);
    WriteFile("save/prefs.json", text);
    PlayerPrefs::Open(File());
    EXPECT_EQ(PlayerPrefs::GetInt("g_l"), 3);
}

TEST_F(Prefs, AReadOnlyFileIsRefusedAndLeftAsItWas) {
    namespace fs = std::filesystem;
    WriteFile("save/prefs.json", R"({"g_l": 3})");
    // Replacing a file by rename needs write permission on its folder, not on the file, so a
    // read-only file would be overwritten unless Open refuses it.
    fs::permissions(File(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    std::string error;
    EXPECT_FALSE(PlayerPrefs::Open(File(), error));
    EXPECT_EQ(error, "preference file " + File() + " is read-only: nothing could be saved in it");
    PlayerPrefs::SetInt("g_l", 9); // kept in memory only
    EXPECT_EQ(ReadText(File()), R"({"g_l": 3})");
    EXPECT_EQ(fs::status(File()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(fs::exists(File() + ".corrupt"));
}

// The default file is under a home folder the environment names; a relative one would be
// wherever the game was started from, so it is no home at all.
TEST(PrefsDefaultPath, IsUnderTheHomeTheEnvironmentNamesOrNone) {
    struct Row {
        const char* xdg;  // nullptr: unset
        const char* home; // nullptr: unset
        const char* path;
    };
    const Row rows[] = {
        {"/data", "/home/p", "/data/snapfit/prefs.json"},
        {nullptr, "/home/p", "/home/p/.local/share/snapfit/prefs.json"},
        {"", "/home/p", "/home/p/.local/share/snapfit/prefs.json"},
        {"data", "/home/p", "/home/p/.local/share/snapfit/prefs.json"}, // relative: ignored
        {nullptr, nullptr, ""},
        {"", "", ""},
        {"data", "home", ""},
    };
    // Copies the value into a string, because the pointer from getenv may stop being valid once
    // setenv changes that variable.
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    // An empty optional removes the variable, while an empty string sets it to nothing; the rows
    // test these as separate cases.
    const auto put = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            ::setenv(name, v->c_str(), 1);
        else
            ::unsetenv(name);
    };
    const auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
    for (const Row& r : rows) {
        put("XDG_DATA_HOME", r.xdg ? std::optional<std::string>(r.xdg) : std::nullopt);
        put("HOME", r.home ? std::optional<std::string>(r.home) : std::nullopt);
        // EXPECT lets the loop go on after a mismatch, so the lines that restore the environment
        // are still reached.
        EXPECT_EQ(PlayerPrefs::DefaultPath(), r.path)
            << "XDG_DATA_HOME=" << (r.xdg ? r.xdg : "(unset)") << " HOME=" << (r.home ? r.home : "(unset)");
    }
    // The environment belongs to the whole process, so later tests would otherwise see the last
    // row's values.
    put("XDG_DATA_HOME", xdg);
    put("HOME", home);
}

TEST_F(Prefs, OnlyAFileIsUsedAnythingElseIsRefusedAndLeftAlone) {
    namespace fs = std::filesystem;
    struct Row {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    // Relative link targets resolve from the link's own folder, so a link named prefs.json that
    // points to prefs.json leads back to itself. Opening a pipe for reading normally waits for a
    // writer, so a store that opened it without checking its type could hang here.
    const Row rows[] = {
        {"a folder", [](const std::string& p) { fs::create_directories(p + "/inside"); }, "is a folder"},
        // A link to itself cannot be opened by anyone, root included.
        {"a link to itself", [](const std::string& p) { fs::create_symlink("prefs.json", p); },
         "symbolic link"},
        {"a link to nothing", [](const std::string& p) { fs::create_symlink("missing.json", p); },
         "symbolic link"},
        {"a pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "not a regular file"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string path = TempDir() + "/" + r.what + "/prefs.json";
        fs::create_directories(fs::path(path).parent_path());
        r.make(path);
        // symlink_status looks at the link itself; status would follow it and find nothing for the
        // link to a missing file.
        const auto before = fs::symlink_status(path).type();
        std::string error;
        EXPECT_FALSE(PlayerPrefs::Open(path, error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(r.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        PlayerPrefs::SetInt("g_l", 1); // kept in memory only
        EXPECT_EQ(fs::symlink_status(path).type(), before) << "left as it was";
        // Asks about the link itself again: a broken link moved to .corrupt would look absent to a
        // plain exists call.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".corrupt")));
    }
    EXPECT_TRUE(fs::is_directory(TempDir() + "/a folder/prefs.json/inside"));
}

TEST_F(Prefs, ALinkToAFileIsFollowedAndStaysALink) {
    WriteFile("save/real.json", R"({"g_l": 3})");
    std::filesystem::create_symlink("real.json", File());
    PlayerPrefs::Open(File());
    EXPECT_EQ(PlayerPrefs::GetInt("g_l"), 3);
    PlayerPrefs::SetInt("g_l", 4);
    EXPECT_TRUE(std::filesystem::is_symlink(File()));
    EXPECT_EQ(testkit::ParsedJson(ReadText(TempDir() + "/save/real.json"))["g_l"], 4);
}

TEST_F(Prefs, AFileHeldByAnotherProcessIsRefusedUntilItIsLetGo) {
    WriteFile("save/prefs.json", R"({"g_l": 3})");
    // A child process holds the file, as a second instance of the game would find it.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports whether its Open worked, then blocks on the release pipe with the file
    // still held. It leaves through _exit so that the forked copy does not run the test program's
    // remaining tests or exit handlers.
    if (child == 0) {
        std::string error;
        const char ok = PlayerPrefs::Open(File(), error) ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    char ok = 0;
    // Waiting for the child's byte fixes the order: the parent's Open comes only after the child
    // has the file.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    std::string error;
    EXPECT_FALSE(PlayerPrefs::Open(File(), error));
    EXPECT_NE(error.find(File()), std::string::npos) << error;
    EXPECT_NE(error.find("in use by another instance"), std::string::npos) << error;
    PlayerPrefs::SetInt("g_l", 9);
    EXPECT_EQ(testkit::ParsedJson(ReadText(File()))["g_l"], 3) << "the holder's file is not written";
    ASSERT_EQ(::write(release[1], "x", 1), 1);
    int status = 0;
    // Waiting for the child to end, not just telling it to, matters: the system has closed its
    // files by then, so the next Open cannot meet a hold that is still being let go.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(PlayerPrefs::Open(File(), error)) << error;
    EXPECT_EQ(PlayerPrefs::GetInt("g_l"), 3);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

TEST_F(Prefs, AnUnwritableFolderIsAWarningNotACrash) {
    // A plain file where the folder should be: no folder can be made there, even for root.
    WriteFile("blocked", "not a folder");
    const std::string path = TempDir() + "/blocked/prefs.json";
    PlayerPrefs::Open(path);
    PlayerPrefs::SetInt("g_l", 5);
    EXPECT_EQ(PlayerPrefs::GetInt("g_l"), 5) << "the value stays in memory";
    // Save reports the failure through its result, while SetInt gives no result and keeps the
    // value in memory.
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_GE(log.Count(LogLevel::Warning, path), 1) << log.All();
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
}

TEST_F(Prefs, AKeyThatIsNotTextIsRefusedAndTheFileStaysWritable) {
    PlayerPrefs::Open(File());
    // These two bytes are not valid UTF-8, which JSON text requires. Had the key been accepted, it
    // could have spoiled each later write of the whole store, so the test goes on to write and
    // reread an ordinary key.
    PlayerPrefs::SetInt("\xff\xfe", 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("\xff\xfe"));
    EXPECT_EQ(log.Count(LogLevel::Warning, "UTF-8"), 1) << log.All();
    PlayerPrefs::SetInt("g_l", 6);
    PlayerPrefs::Open(File());
    EXPECT_EQ(PlayerPrefs::GetInt("g_l"), 6);
}

} // namespace
