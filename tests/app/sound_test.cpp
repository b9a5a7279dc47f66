// The game's sound as the --wav file holds it: mixed in game time, so a run's sound can be
// measured against its trace.
#include "app/run.h"
#include "platform/audio/audio.h"
#include "testkit/engine/headless.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

/// Loud enough to be a sound of the game (RMS over a window, dBFS), and quiet enough to be none.
constexpr double SOUND_DB = -35;
constexpr double SILENCE_DB = -70;
/// A sound must start within this long of its event.
constexpr double WINDOW = 0.1;
constexpr double FRAME = 1.0 / 60;

class GameSound : public ::testing::Test {
protected:
    GameSound() {
        dir = std::filesystem::temp_directory_path() /
              ("snapfit-sound-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        options.headless = true;
        options.assetsDir = testkit::SourceDir() + "/assets";
        options.autoplay = 1;
    }
    ~GameSound() override { std::filesystem::remove_all(dir); }

    /// Autoplays one level from level number `level`; returns the WAV file's bytes.
    std::string Play(int level, const std::string& name) {
        options.level = level;
        options.prefsPath = (dir / (name + ".prefs.json")).string();
        options.wavPath = (dir / (name + ".wav")).string();
        options.tracePath = (dir / (name + ".jsonl")).string();
        EXPECT_EQ(snapfit::RunProgram(options), 0) << name;
        std::ifstream in(options.wavPath, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::vector<engine::Json> Trace() const {
        std::vector<engine::Json> out;
        std::ifstream in(options.tracePath);
        for (std::string line; std::getline(in, line);) out.push_back(testkit::ParsedJson(line));
        return out;
    }

    /// The samples of a WAV file written by the game (mono, 16-bit, after a 44-byte header).
    static std::vector<int16_t> Samples(const std::string& wav) {
        std::vector<int16_t> s((wav.size() - 44) / 2);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<int16_t>(static_cast<unsigned char>(wav[44 + 2 * i]) |
                                        static_cast<unsigned char>(wav[45 + 2 * i]) << 8);
        return s;
    }

    /// RMS level of game time [from, to) in dBFS.
    static double Db(const std::vector<int16_t>& s, double from, double to) {
        const auto a = static_cast<size_t>(std::max(0.0, from) * engine::Audio::RATE);
        const auto b = std::min(s.size(), static_cast<size_t>(to * engine::Audio::RATE));
        if (b <= a) return -200;
        double sum = 0;
        for (size_t i = a; i < b; ++i) sum += static_cast<double>(s[i]) * s[i];
        return 10 * std::log10(sum / static_cast<double>(b - a) / (32768.0 * 32768.0) + 1e-20);
    }

    std::filesystem::path dir;
    snapfit::Options options;
    testkit::LogCapture log;
};

TEST_F(GameSound, EveryLandingAndReactionIsHeardAndNothingBeforeTheFirstPress) {
    const std::vector<std::string> heard = {"landed", "win", "panel_shown", "continue", "pencil"};
    for (int level = 0; level < 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const std::vector<int16_t> s = Samples(Play(level, "level" + std::to_string(level)));
        const std::vector<engine::Json> trace = Trace();
        double firstPress = -1, last = 0;
        int checked = 0;
        for (const engine::Json& e : trace) {
            const double t = e["time"];
            const std::string name = e["event"];
            last = t;
            if (name == "card_pressed" && firstPress < 0) firstPress = t;
            if (std::find(heard.begin(), heard.end(), name) == heard.end()) continue;
            ++checked;
            EXPECT_GT(Db(s, t, t + WINDOW), SOUND_DB) << name << " at " << t;
        }
        EXPECT_GE(checked, 7) << "four landings, the win, the panel and continue at least";
        ASSERT_GT(firstPress, 0.2);
        EXPECT_LT(Db(s, 0, firstPress - FRAME), SILENCE_DB) << "the level loads in silence";
        // The file runs in game time to the end of the last frame.
        EXPECT_NEAR(static_cast<double>(s.size()) / engine::Audio::RATE, last + 1.0 / 30, 1.0 / 30);
        EXPECT_TRUE(std::none_of(s.begin(), s.end(), [](int16_t v) { return v == 32767 || v == -32768; }))
            << "nothing clips, the win's sounds together included";
    }
}

// From the lift to the drop's report, the sound that stands out (within 6 dB of the loudest
// 5 ms) starts as the piece lands, not as the finger lets go: the click comes with the landing
// that is seen, whichever way the piece glides in (whole, or its visible part alone).
TEST_F(GameSound, TheSnapClicksAsThePieceLandsNotAtTheLift) {
    constexpr double STEP = 0.005;
    int landings = 0;
    for (int level = 0; level < 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const std::vector<int16_t> s = Samples(Play(level, "level" + std::to_string(level)));
        const std::vector<engine::Json> trace = Trace();
        for (size_t i = 0; i < trace.size(); ++i) {
            if (trace[i]["event"] != "drop" || !trace[i]["success"].get<bool>()) continue;
            const double lift = trace[i]["time"];
            double landed = -1, report = -1;
            for (size_t j = i + 1; j < trace.size() && report < 0; ++j) {
                if (trace[j]["event"] == "landed" && landed < 0) landed = trace[j]["time"];
                if (trace[j]["event"] == "match_event") report = trace[j]["time"];
            }
            ASSERT_GT(landed, lift) << "the drop at " << lift << " lands";
            ASSERT_GT(report, landed) << "and is reported after";
            ++landings;
            double loudest = -200;
            for (double t = lift; t < report; t += STEP) loudest = std::max(loudest, Db(s, t, t + STEP));
            double onset = lift;
            while (onset < report && Db(s, onset, onset + STEP) < loudest - 6) onset += STEP;
            EXPECT_GT(loudest, SOUND_DB) << "the drop at " << lift << " is heard";
            EXPECT_GE(onset, landed - FRAME) << "lift at " << lift << ", landing at " << landed;
            EXPECT_LE(onset, landed + 2 * FRAME) << "lift at " << lift << ", landing at " << landed;
        }
    }
    EXPECT_EQ(landings, 16) << "four pieces on each level";
}

TEST_F(GameSound, TheSameRunWritesTheSameBytesAndAMutedOneSilence) {
    const std::string first = Play(1, "first");
    const std::string again = Play(1, "again");
    ASSERT_GT(first.size(), 44u + 2 * engine::Audio::RATE);
    EXPECT_TRUE(first == again) << "the replayed run's sound differs";

    options.mute = true;
    const std::string muted = Play(1, "muted");
    EXPECT_EQ(muted.size(), first.size()) << "the same length of sound, all of it silent";
    const std::vector<int16_t> s = Samples(muted);
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](int16_t v) { return v == 0; }));
    EXPECT_EQ(muted.compare(0, 44, first, 0, 44), 0) << "the same header";
}

} // namespace
