// The game's sound effects as the committed files hold them and as a phone plays them: what
// snapfit_sounds writes is what is committed, and the clips, at the volumes the scenes play
// them at, keep to one loudness in a phone speaker's band.

#include "platform/audio/audio_clip.h"
#include "testkit/engine/headless.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using PlainJson = nlohmann::json;

constexpr double PI = 3.14159265358979323846;

std::vector<unsigned char> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string QuotedForShell(const std::string& s) {
    std::string q = "'";
    for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

/// A two-pole Butterworth high-pass (the one `sox F highpass HZ` runs).
struct HighPass {
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    HighPass(double hz, int rate) {
        const double w = 2 * PI * hz / rate, alpha = std::sin(w) / std::sqrt(2.0), c = std::cos(w);
        const double a0 = 1 + alpha;
        b0 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0, b2 = b0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    }
    double operator()(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

/// A decoded clip's figures, in dBFS and shares of its energy.
struct Figures {
    double rms = 0;     ///< the whole band
    double phone = 0;   ///< above 500 Hz, where a phone's speaker starts to carry
    double above4k = 0; ///< share of the energy above 4 kHz
    double above8k = 0;
    double peak = 0;
};

double Db(double amplitude) { return 20 * std::log10(std::max(amplitude, 1e-12)); }

/// RMS of what passes `stages` high-passes in a row at `hz` (one stage for a gentle slope, four
/// for a band's edge).
double RmsAbove(const engine::Pcm& pcm, double hz, int stages) {
    std::vector<HighPass> chain(static_cast<size_t>(stages), HighPass(hz, pcm.sampleRate));
    double sum = 0;
    for (int16_t s : pcm.samples) {
        double y = s / 32768.0;
        for (HighPass& f : chain) y = f(y);
        sum += y * y;
    }
    return std::sqrt(sum / static_cast<double>(pcm.samples.size()));
}

Figures Measure(const engine::Pcm& pcm) {
    Figures f;
    double sum = 0, peak = 0;
    for (int16_t s : pcm.samples) {
        sum += (s / 32768.0) * (s / 32768.0);
        peak = std::max(peak, std::abs(s / 32768.0));
    }
    const double rms = std::sqrt(sum / static_cast<double>(pcm.samples.size()));
    f.rms = Db(rms);
    f.peak = Db(peak);
    f.phone = Db(RmsAbove(pcm, 500, 1));
    f.above4k = std::pow(RmsAbove(pcm, 4000, 4) / rms, 2);
    f.above8k = std::pow(RmsAbove(pcm, 8000, 4) / rms, 2);
    return f;
}

/// How a scene or template plays a clip.
struct Use {
    std::string file;
    float volume = 1;
    bool loop = false;
};

/// Every AudioSource in the assets' scenes and templates, by the clip it names.
std::map<std::string, std::vector<Use>> SoundUses(const fs::path& assets) {
    std::map<std::string, std::vector<Use>> uses;
    for (const auto& e : fs::recursive_directory_iterator(assets)) {
        if (e.path().extension() != ".json") continue;
        std::ifstream in(e.path());
        const PlainJson doc = PlainJson::parse(in, nullptr, false);
        if (!doc.is_object() || !doc.contains("objects")) continue;
        for (const PlainJson& object : doc["objects"])
            for (const PlainJson& c : object.value("components", PlainJson::array()))
                if (c.value("type", "") == "AudioSource" && c.contains("clip"))
                    uses[c["clip"].value("asset", "")].push_back(
                        {e.path().lexically_relative(assets).generic_string(), c.value("volume", 1.0f),
                         c.value("loop", false)});
    }
    return uses;
}

class SoundEffects : public testkit::Headless {
protected:
    fs::path Assets() const { return fs::path(testkit::SourceDir()) / "assets"; }
    engine::Pcm Decode(const std::string& clip) {
        engine::Pcm pcm;
        std::string error;
        EXPECT_TRUE(engine::DecodeVorbis(ReadBytes(Assets() / clip), pcm, error)) << clip << ": " << error;
        return pcm;
    }
};

TEST_F(SoundEffects, TheCommittedFilesAreWhatTheToolWrites) {
    const std::string out = TempDir();
    const std::string err = out + "/stderr.txt";
    const std::string command =
        QuotedForShell(SNAPFIT_SOUNDS_EXE) + " " + QuotedForShell(out) + " 2>" + QuotedForShell(err);
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Its warnings say a sound could not reach its loudness.
    std::ifstream warnings(err);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(warnings), std::istreambuf_iterator<char>()), "");

    std::set<std::string> written, committed;
    for (const auto& e : fs::directory_iterator(out))
        if (e.path().extension() == ".ogg") written.insert(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(Assets() / "sounds"))
        committed.insert(e.path().filename().string());
    EXPECT_EQ(written, committed) << "every committed sound is made by the tool, and only those";
    for (const std::string& name : written)
        EXPECT_TRUE(ReadBytes(fs::path(out) / name) == ReadBytes(Assets() / "sounds" / name))
            << name << " differs from what the tool writes: regenerate it";
}

// Played once at a moment of the game (not the win's loops), each is heard as loud as the
// others on a phone, so none is lost there (the refusal least of all) and none stands out;
// and nothing is near full scale, with room for a few at once.
TEST_F(SoundEffects, TheOneShotsAreWithinSixDecibelsOfEachOtherOnAPhone) {
    const auto uses = SoundUses(Assets());
    std::map<std::string, double> heard; // clip in a scene -> its loudness above 500 Hz, dBFS
    for (const auto& [clip, list] : uses) {
        SCOPED_TRACE(clip);
        const Figures f = Measure(Decode(clip));
        EXPECT_LT(f.peak, -1.0) << "a clip's peak";
        for (const Use& use : list)
            if (!use.loop) heard[clip + " in " + use.file] = f.phone + Db(use.volume);
    }
    ASSERT_GE(heard.size(), 10u) << "the drops, the reactions, the win and its panel";
    for (const char* clip : {"sounds/snap.ogg", "sounds/refuse.ogg", "sounds/truck_spray.ogg"})
        EXPECT_TRUE(uses.count(clip)) << clip << " is played";
    const auto [quietest, loudest] =
        std::minmax_element(heard.begin(), heard.end(), [](auto& a, auto& b) { return a.second < b.second; });
    EXPECT_LE(loudest->second - quietest->second, 6.0)
        << "quietest " << quietest->first << " at " << quietest->second << " dB, loudest " << loudest->first
        << " at " << loudest->second << " dB";
}

// Water, not hiss: a stream whose energy lies where a phone plays it, under the other sounds.
TEST_F(SoundEffects, TheTrucksSprayIsAStreamBelowFourKilohertzUnderTheOthers) {
    const Figures spray = Measure(Decode("sounds/truck_spray.ogg"));
    EXPECT_LT(spray.above4k, 0.1);
    EXPECT_LT(spray.above8k, 0.02);
    double loudest = -200;
    for (const char* clip :
         {"sounds/snap.ogg", "sounds/refuse.ogg", "sounds/win.ogg", "sounds/tank_shot.ogg"})
        loudest = std::max(loudest, Measure(Decode(clip)).rms);
    EXPECT_LT(spray.rms, loudest - 3) << "the whole band, as a bigger speaker plays it";
}

// A "no" a phone carries: most of it between 500 Hz and 4 kHz, and short.
TEST_F(SoundEffects, TheRefusalSpeaksInThePhoneBand) {
    const engine::Pcm pcm = Decode("sounds/refuse.ogg");
    const Figures f = Measure(pcm);
    EXPECT_GT(std::pow(10, (f.phone - f.rms) / 10), 0.5) << "most of its energy above 500 Hz";
    EXPECT_LT(f.above4k, 0.05) << "nothing harsh";
    EXPECT_LT(static_cast<double>(pcm.samples.size()) / pcm.sampleRate, 0.5);
}

} // namespace
