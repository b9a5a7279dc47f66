// Saves that fail or are cut short: the file always holds a whole old or new value, and a
// save that did not reach the disk is never reported as saved.

#include "platform/base/atomic_write.h"
#include "platform/prefs/player_prefs.h"
#include "testkit/engine/headless.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace engine;

namespace {

std::string ReadSavedText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// The level stored in the file, or -1 when the file is not a whole store.
int StoredLevel(const std::string& path) {
    engine::Json doc;
    std::string error;
    if (!engine::ParseJson(ReadSavedText(path), doc, error) || !doc.is_object() || !doc.contains("g_l") ||
        !doc["g_l"].is_number_integer())
        return -1;
    return doc["g_l"].get<int>();
}

class PrefsSave : public testkit::Headless {
protected:
    ~PrefsSave() override {
        files::ResetCalls();
        PlayerPrefs::SetWriteListener({});
        PlayerPrefs::Close();
    }
    std::string File() { return TempDir() + "/prefs.json"; }
};

TEST_F(PrefsSave, AFailedFileCallKeepsTheOldFileAndIsNeverReportedAsSaved) {
    using files::Calls;
    struct Row {
        const char* call;
        int error;
        std::function<void()> inject;
    };
    // The second write call of a save fails after the first wrote a part.
    int writes = 0;
    const Row rows[] = {
        {"open", EACCES, [] { Calls().open = [](const char*, int, mode_t) { return errno = EACCES, -1; }; }},
        {"write", ENOSPC,
         [] { Calls().write = [](int, const void*, size_t) { return errno = ENOSPC, ssize_t{-1}; }; }},
        {"write after a part", EIO,
         [&writes] {
             writes = 0;
             Calls().write = [&writes](int fd, const void* data, size_t size) -> ssize_t {
                 if (++writes > 1) return errno = EIO, -1;
                 return ::write(fd, data, size < 4 ? size : 4);
             };
         }},
        {"write of nothing", EIO,
         [] { Calls().write = [](int, const void*, size_t) { return ssize_t{0}; }; }},
        {"fsync", EIO, [] { Calls().fsync = [](int) { return errno = EIO, -1; }; }},
        {"close", EIO,
         [] {
             Calls().close = [](int fd) {
                 ::close(fd);
                 return errno = EIO, -1;
             };
         }},
        {"rename", EXDEV,
         [] { Calls().rename = [](const char*, const char*) { return errno = EXDEV, -1; }; }},
    };
    int injected = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.call);
        files::ResetCalls();
        PlayerPrefs::Open(File());
        PlayerPrefs::SetInt("g_l", 1);
        ASSERT_EQ(StoredLevel(File()), 1);
        std::vector<int> reported;
        PlayerPrefs::SetWriteListener([&](const std::string&, int v) { reported.push_back(v); });
        log.Clear();
        r.inject();
        ++injected;
        PlayerPrefs::SetInt("g_l", 2);
        EXPECT_TRUE(reported.empty()) << "not reported as saved";
        EXPECT_FALSE(PlayerPrefs::Save());
        EXPECT_EQ(StoredLevel(File()), 1) << "the old value, whole";
        EXPECT_FALSE(std::filesystem::exists(File() + ".tmp"));
        EXPECT_EQ(log.Count(LogLevel::Warning, File() + " could not be written: " + std::strerror(r.error)),
                  2)
            << log.All();
        // Once the calls work again the value kept in memory reaches the file.
        files::ResetCalls();
        EXPECT_TRUE(PlayerPrefs::Save());
        EXPECT_EQ(StoredLevel(File()), 2);
        PlayerPrefs::SetWriteListener({});
    }
    RecordProperty("failures_injected", injected);
}

TEST_F(PrefsSave, ShortAndInterruptedWritesStillWriteTheWholeFile) {
    using files::Calls;
    int calls = 0;
    Calls().write = [&calls](int fd, const void* data, size_t size) -> ssize_t {
        // Every other call is interrupted before writing anything; the rest write 3 bytes.
        if (++calls % 2 == 0) return errno = EINTR, -1;
        return ::write(fd, data, size < 3 ? size : 3);
    };
    PlayerPrefs::Open(File());
    PlayerPrefs::SetInt("g_l", 123456);
    PlayerPrefs::SetInt("other", -7);
    EXPECT_GT(calls, 10);
    EXPECT_EQ(StoredLevel(File()), 123456);
    EXPECT_EQ(log.Lines().size(), 0u) << log.All();
}

// A helper process saves one level after another until it is killed at a random moment; the
// file must then hold a whole store whose level never goes back.
TEST_F(PrefsSave, AKillAtAnyMomentOfASaveLeavesAWholeOldOrNewFile) {
    constexpr int KILLS = 1000;
    {
        PlayerPrefs::Open(File());
        PlayerPrefs::SetInt("g_l", 0);
        PlayerPrefs::Close();
    }
    std::mt19937 random(11);
    std::uniform_int_distribution<int> delayUs(0, 1500);
    int last = 0, cutMidWrite = 0;
    for (int kill = 0; kill < KILLS; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string error;
            if (!PlayerPrefs::Open(File(), error)) ::_exit(3);
            for (int level = PlayerPrefs::GetInt("g_l") + 1;; ++level) PlayerPrefs::SetInt("g_l", level);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the helper ended by itself, status " << status;
        if (std::filesystem::exists(File() + ".tmp")) ++cutMidWrite;
        const int level = StoredLevel(File());
        ASSERT_GE(level, last) << "kill " << kill << " left " << ReadSavedText(File());
        last = level;
    }
    // The next start removes what the last kill left and reads the last whole value.
    PlayerPrefs::Open(File());
    EXPECT_EQ(PlayerPrefs::GetInt("g_l"), last);
    EXPECT_FALSE(std::filesystem::exists(File() + ".tmp"));
    EXPECT_GT(last, 0) << "the helper saved at all";
    EXPECT_GT(cutMidWrite, 0) << "some kills fell inside a write";
    RecordProperty("kills", KILLS);
    RecordProperty("kills_inside_a_write", cutMidWrite);
    RecordProperty("saves", last);
}

} // namespace
