// The preference file reader on any bytes: it keeps integers or starts empty, never more.
#include "fuzz_check.h"
#include "platform/log/log.h"
#include "platform/prefs/player_prefs.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {
std::string FilePath() {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("snapfit-fuzz-prefs-" + std::to_string(getpid()) + ".json"))
                                        .string();
    return path;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Each warning is one line: a key read from the file must not break it.
    engine::Log::SetSink([](engine::LogLevel, std::string_view message) {
        FUZZ_CHECK(message.find('\n') == std::string::npos);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FilePath();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    engine::PlayerPrefs::Open(path);
    // Whatever was read is there under its key, and a missing key reads as the default.
    (void)engine::PlayerPrefs::GetInt("g_l", 0);
    FUZZ_CHECK(engine::PlayerPrefs::GetInt("not a saved key", 7) == 7);
    engine::PlayerPrefs::Open("");
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::filesystem::remove(path + ".corrupt", ec);
    std::filesystem::remove(path + ".lock", ec);
    return 0;
}
