#include "platform/prefs/player_prefs.h"
#include "testkit/headless.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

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
    EXPECT_EQ(nlohmann::json::parse(ReadText(File())),
              nlohmann::json({{"g_l", 12}, {"high", INT_MAX}, {"low", INT_MIN}}));
    EXPECT_EQ(log.Lines().size(), 0u) << log.All();
}

TEST_F(Prefs, ALeftoverTemporaryFileNeverReplacesTheFile) {
    WriteFile("save/prefs.json", R"({"g_l": 3})");
    WriteFile("save/prefs.json.tmp", R"({"g_l": 99})"); // A write cut short before its rename.
    PlayerPrefs::Open(File());
    EXPECT_EQ(PlayerPrefs::GetInt("g_l"), 3);
    EXPECT_EQ(nlohmann::json::parse(ReadText(File()))["g_l"], 3);

    PlayerPrefs::SetInt("g_l", 4);
    EXPECT_EQ(nlohmann::json::parse(ReadText(File()))["g_l"], 4) << "every write leaves a whole file";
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

TEST_F(Prefs, AFileThatCannotBeOpenedIsKeptAsideNotWrittenOver) {
    // A link to itself cannot be opened by anyone, root included.
    std::filesystem::create_directories(TempDir() + "/save");
    std::filesystem::create_symlink("prefs.json", File());
    PlayerPrefs::Open(File());
    EXPECT_EQ(log.Count(LogLevel::Warning, File() + ".corrupt"), 1) << log.All();
    EXPECT_TRUE(std::filesystem::is_symlink(File() + ".corrupt"));
    PlayerPrefs::SetInt("g_l", 1);
    EXPECT_EQ(nlohmann::json::parse(ReadText(File()))["g_l"], 1);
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
