#include "platform/prefs/player_prefs.h"
#include "testkit/engine/headless.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace engine;

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Prefs : public testkit::Headless {
protected:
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

    PlayerPrefs::Open(File());
    EXPECT_EQ(PlayerPrefs::GetInt("g_l"), 12);
    EXPECT_EQ(PlayerPrefs::GetInt("low"), INT_MIN);
    EXPECT_EQ(PlayerPrefs::GetInt("high"), INT_MAX);
    EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
    EXPECT_EQ(testkit::ParsedJson(ReadText(File())),
              engine::Json({{"g_l", 12}, {"high", INT_MAX}, {"low", INT_MIN}}));
    EXPECT_EQ(log.Lines().size(), 0u) << log.All();
}

TEST_F(Prefs, ALeftoverTemporaryFileNeverReplacesTheFile) {
    WriteFile("save/prefs.json", R"({"g_l": 3})");
    WriteFile("save/prefs.json.tmp", R"({"g_l": 99})"); // A write cut short before its rename.
    PlayerPrefs::Open(File());
    EXPECT_EQ(PlayerPrefs::GetInt("g_l"), 3);
    EXPECT_EQ(testkit::ParsedJson(ReadText(File()))["g_l"], 3);
    EXPECT_FALSE(std::filesystem::exists(File() + ".tmp")) << "removed at the start";

    PlayerPrefs::SetInt("g_l", 4);
    EXPECT_EQ(testkit::ParsedJson(ReadText(File()))["g_l"], 4) << "every write leaves a whole file";
    EXPECT_FALSE(std::filesystem::exists(File() + ".tmp"));
}

TEST_F(Prefs, ATemporaryFileAloneIsNotTakenForTheFile) {
    WriteFile("save/prefs.json.tmp", R"({"g_l": 99})");
    PlayerPrefs::Open(File());
    EXPECT_FALSE(PlayerPrefs::HasKey("g_l"));
}

// Each row is a file the store cannot use: it goes aside whole and the store starts empty.
class CorruptPrefs : public Prefs, public ::testing::WithParamInterface<const char*> {};

TEST_P(CorruptPrefs, IsMovedAsideWithAWarningAndTheStoreStartsEmpty) {
    WriteFile("save/prefs.json", GetParam());
    PlayerPrefs::Open(File());
    EXPECT_FALSE(PlayerPrefs::HasKey("g_l"));
    EXPECT_EQ(log.Count(LogLevel::Warning, File()), 1) << log.All();
    EXPECT_EQ(log.Count(LogLevel::Warning, File() + ".corrupt"), 1) << log.All();
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_EQ(ReadText(File() + ".corrupt"), GetParam()) << "kept as it was";

    PlayerPrefs::SetInt("g_l", 2);
    PlayerPrefs::Open(File());
    EXPECT_EQ(PlayerPrefs::GetInt("g_l"), 2) << "a fresh file from the next write";
}

INSTANTIATE_TEST_SUITE_P(Rows, CorruptPrefs,
                         ::testing::Values("",                       // empty
                                           "{\"g_l\": 3",            // cut short
                                           "[1, 2]",                 // not an object
                                           R"({"g_l": "3"})",        // a string value
                                           R"({"g_l": 3.5})",        // not an integer
                                           R"({"g_l": 4294967296})", // beyond 32 bits
                                           "\xff\xfe{}"));           // not text

TEST_F(Prefs, OnlyAFileIsUsedAnythingElseIsRefusedAndLeftAlone) {
    namespace fs = std::filesystem;
    struct Row {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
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
        const auto before = fs::symlink_status(path).type();
        std::string error;
        EXPECT_FALSE(PlayerPrefs::Open(path, error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(r.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        PlayerPrefs::SetInt("g_l", 1); // kept in memory only
        EXPECT_EQ(fs::symlink_status(path).type(), before) << "left as it was";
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
    if (child == 0) {
        std::string error;
        const char ok = PlayerPrefs::Open(File(), error) ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    char ok = 0;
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
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_GE(log.Count(LogLevel::Warning, path), 1) << log.All();
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
}

TEST_F(Prefs, AKeyThatIsNotTextIsRefusedAndTheFileStaysWritable) {
    PlayerPrefs::Open(File());
    PlayerPrefs::SetInt("\xff\xfe", 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("\xff\xfe"));
    EXPECT_EQ(log.Count(LogLevel::Warning, "UTF-8"), 1) << log.All();
    PlayerPrefs::SetInt("g_l", 6);
    PlayerPrefs::Open(File());
    EXPECT_EQ(PlayerPrefs::GetInt("g_l"), 6);
}

} // namespace
