// The preference file reader on any bytes: it reads a JSON object, or keeps the file aside
// and starts empty; a file it read goes back with every key it was not asked for unchanged.
#include "fuzz_check.h"
#include "platform/log/log.h"
#include "platform/prefs/player_prefs.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {
std::string FilePath() {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("snapfit-fuzz-prefs-" + std::to_string(getpid()) + ".json"))
                                        .string();
    return path;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Each warning is one clean line: a key or value read from the file must not break it.
    engine::Log::SetSink(
        [](engine::LogLevel, std::string_view message) { FUZZ_CHECK(OneCleanLine(message)); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FilePath();
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << input;
    engine::PlayerPrefs::Open(path);
    // A missing key reads as the default, and "g_l" reads as something whatever it holds.
    (void)engine::PlayerPrefs::GetInt("g_l", 0);
    FUZZ_CHECK(engine::PlayerPrefs::GetInt("not a saved key", 7) == 7);
    std::error_code ec;
    if (std::filesystem::exists(path + ".corrupt", ec)) {
        FUZZ_CHECK(!engine::PlayerPrefs::HasKey("g_l"));
    } else {
        // Read: writing "g_l" leaves every other key as it was, in its place.
        engine::PlayerPrefs::SetInt("g_l", 5);
        const auto before = nlohmann::ordered_json::parse(input, nullptr, false);
        const auto after = nlohmann::ordered_json::parse(ReadText(path), nullptr, false);
        FUZZ_CHECK(before.is_object() && after.is_object());
        FUZZ_CHECK(after.contains("g_l") && after.at("g_l") == 5);
        auto kept = after.begin();
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (it.key() == "g_l") continue;
            if (kept != after.end() && kept.key() == "g_l") ++kept;
            FUZZ_CHECK(kept != after.end() && kept.key() == it.key() && kept.value() == it.value());
            ++kept;
        }
    }
    engine::PlayerPrefs::Open("");
    std::filesystem::remove(path, ec);
    std::filesystem::remove(path + ".corrupt", ec);
    std::filesystem::remove(path + ".lock", ec);
    return 0;
}
