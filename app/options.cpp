#include "app/options.h"

#include "game/flow/player_profile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace snapfit {
namespace {

constexpr long long MAX_FRAMES = 1LL << 40;
// The profile's range: a level given here is played as given.
constexpr long long MAX_LEVEL = PlayerProfile::MAX_LEVEL;
constexpr long long MAX_SIZE = 16384;
constexpr int MAX_DPI = 10000;
constexpr long long MAX_SEED = 1LL << 62;

bool ParseInteger(const std::string& text, long long min, long long max, long long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

bool ParseNumber(const std::string& text, float& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

/// "X,Y": two numbers.
bool ParsePair(const std::string& text, float& x, float& y) {
    const auto comma = text.find(',');
    return comma != std::string::npos && ParseNumber(text.substr(0, comma), x) &&
           ParseNumber(text.substr(comma + 1), y) && std::abs(x) <= 1e6f && std::abs(y) <= 1e6f;
}

} // namespace

std::string HelpText() {
    return "usage: snapfit [options]\n"
           "  --headless        run without a window or drawing\n"
           "  --fullscreen      start with the window filling the screen (F11 switches,\n"
           "                    Escape quits)\n"
           "  --frames N        quit in order after N frames\n"
           "  --prefs FILE      preference file, held for the run (default:\n"
           "                    $XDG_DATA_HOME/snapfit/prefs.json;\n"
           "                    --autoplay and --replay runs keep theirs in memory)\n"
           "  --assets DIR      asset folder (default: the one beside the program, or the\n"
           "                    installed share/snapfit/assets, or share/games/snapfit/assets\n"
           "                    as the Debian package lays it out)\n"
           "  --size WxH        window size (default 450x800), or screen size in pixels\n"
           "                    headless (default 1080x1920)\n"
           "  --dpi N           screen density in dots per inch (default: the display's;\n"
           "                    420 headless)\n"
           "  --seed N          random seed (default 1)\n"
           "  --log-file FILE   also append the log to FILE\n"
           "  --trace FILE      write the game's events to FILE, one JSON object a line\n"
           "  --replay FILE     feed the touches of FILE (as --record writes them)\n"
           "  --record FILE     write the touches fed to the game to FILE\n"
           "  --level N         start at level number N instead of the saved one\n"
           "  --autoplay N      play N levels by touches, then quit (status 1 if one is not won)\n"
           "  --screenshot FILE write the last frame drawn to FILE as a PNG\n"
           "  --debug           start with the debug view on (F1 toggles it): frame time,\n"
           "                    objects, draw calls, the sensors', colliders' and frame's gizmos\n"
           "  --hand            draw a hand at the touches, for a capture\n"
           "  --hand-follow-mouse  the hand follows the pointer while no finger is down\n"
           "                    (implies --hand)\n"
           "  --hand-shadow     the hand has a drop shadow\n"
           "  --hand-type N     the hand look, from 1 (default 1; past the last, they cycle)\n"
           "  --hand-offset X,Y added to the hand's position, in UI units\n"
           "  --hand-rotation DEG  the hand turned by DEG degrees\n"
           "  --frame16x9       outline the 9:16 capture frame (seen with --debug)\n"
           "  --frame-size W,H  the capture frame's proportions (default 9,16)\n"
           "  --movie PATH      write every frame drawn (1/60 s of game time each) as numbered\n"
           "                    PNGs into the folder PATH, or as an H.264 video when PATH ends\n"
           "                    in .mp4 (needs ffmpeg)\n"
           "  --movie-crop      the movie holds only the capture frame (with --frame16x9)\n"
           "  --wav FILE        write the game's sound, mixed in game time, to FILE (16-bit WAV)\n"
           "  --mute            start with the sound off (M or the speaker button toggles it)\n"
           "  --version         print the version and exit\n"
           "  --help            print this help and exit\n";
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    for (size_t i = 0; i < args.size(); ++i) {
        // `--name=value` is the same as `--name value`.
        const size_t equals = args[i].rfind("--", 0) == 0 ? args[i].find('=') : std::string::npos;
        const std::string a = args[i].substr(0, equals);
        const std::optional<std::string> inlineValue =
            equals == std::string::npos ? std::nullopt : std::optional(args[i].substr(equals + 1));
        bool valueTaken = false;
        auto value = [&](std::string& out) {
            valueTaken = true;
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) {
                r.error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--frames") {
            long long n = 0;
            if (!value(v)) return r;
            // No frame run, nothing drawn: a run of no frames has nothing to give.
            if (!ParseInteger(v, 1, MAX_FRAMES, n)) {
                r.error = "option --frames needs a whole number of frames from 1 to " +
                          std::to_string(MAX_FRAMES) + ", got '" + v + "'";
                return r;
            }
            o.frames = n;
        } else if (a == "--prefs") {
            if (!value(o.prefsPath)) return r;
            if (o.prefsPath.empty()) {
                r.error = "option --prefs needs a file name";
                return r;
            }
        } else if (a == "--assets") {
            if (!value(o.assetsDir)) return r;
        } else if (a == "--log-file") {
            if (!value(o.logFile)) return r;
        } else if (a == "--mute") {
            o.mute = true;
        } else if (a == "--trace" || a == "--replay" || a == "--record" || a == "--screenshot" ||
                   a == "--wav") {
            std::string& path = a == "--trace"    ? o.tracePath
                                : a == "--replay" ? o.replayPath
                                : a == "--record" ? o.recordPath
                                : a == "--wav"    ? o.wavPath
                                                  : o.screenshotPath;
            if (!value(path)) return r;
            if (path.empty()) {
                r.error = "option " + a + " needs a file name";
                return r;
            }
        } else if (a == "--level" || a == "--autoplay") {
            long long n = 0;
            if (!value(v)) return r;
            const long long min = a == "--level" ? 0 : 1;
            if (!ParseInteger(v, min, MAX_LEVEL, n)) {
                r.error = "option " + a + " needs a whole number from " + std::to_string(min) + " to " +
                          std::to_string(MAX_LEVEL) + ", got '" + v + "'";
                return r;
            }
            (a == "--level" ? o.level : o.autoplay) = static_cast<int>(n);
        } else if (a == "--size") {
            if (!value(v)) return r;
            const auto x = v.find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos || !ParseInteger(v.substr(0, x), 1, MAX_SIZE, w) ||
                !ParseInteger(v.substr(x + 1), 1, MAX_SIZE, h)) {
                r.error = "option --size needs WIDTHxHEIGHT in pixels, each from 1 to " +
                          std::to_string(MAX_SIZE) + ", got '" + v + "'";
                return r;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else if (a == "--dpi") {
            if (!value(v)) return r;
            char* end = nullptr;
            const float d = std::strtof(v.c_str(), &end);
            if (v.empty() || *end != '\0' || !std::isfinite(d) || d <= 0 || d > MAX_DPI) {
                r.error = "option --dpi needs a number above 0 and at most " + std::to_string(MAX_DPI) +
                          ", got '" + v + "'";
                return r;
            }
            o.dpi = d;
        } else if (a == "--seed") {
            long long s = 0;
            if (!value(v)) return r;
            if (!ParseInteger(v, 0, MAX_SEED, s)) {
                r.error = "option --seed needs a whole number from 0 to " + std::to_string(MAX_SEED) +
                          ", got '" + v + "'";
                return r;
            }
            o.seed = static_cast<unsigned long long>(s);
            o.seedGiven = true;
        } else if (a == "--debug" || a == "--hand" || a == "--hand-follow-mouse" || a == "--hand-shadow" ||
                   a == "--frame16x9" || a == "--movie-crop") {
            bool& flag = a == "--debug"               ? o.debug
                         : a == "--hand"              ? o.hand
                         : a == "--hand-follow-mouse" ? o.handFollowMouse
                         : a == "--hand-shadow"       ? o.handShadow
                         : a == "--frame16x9"         ? o.frame16x9
                                                      : o.movieCrop;
            flag = true;
        } else if (a == "--hand-type") {
            long long n = 0;
            if (!value(v)) return r;
            if (!ParseInteger(v, 1, 1'000'000, n)) {
                r.error = "option --hand-type needs a hand look from 1 to 1000000, got '" + v + "'";
                return r;
            }
            o.handType = static_cast<int>(n);
        } else if (a == "--hand-offset") {
            if (!value(v)) return r;
            if (!ParsePair(v, o.handOffsetX, o.handOffsetY)) {
                r.error = "option --hand-offset needs X,Y in UI units, each from -1000000 to 1000000, got '" +
                          v + "'";
                return r;
            }
        } else if (a == "--hand-rotation") {
            if (!value(v)) return r;
            if (!ParseNumber(v, o.handRotation) || std::abs(o.handRotation) > 3600) {
                r.error = "option --hand-rotation needs degrees from -3600 to 3600, got '" + v + "'";
                return r;
            }
        } else if (a == "--frame-size") {
            if (!value(v)) return r;
            const auto comma = v.find(',');
            long long w = 0, h = 0;
            if (comma == std::string::npos || !ParseInteger(v.substr(0, comma), 1, 1000, w) ||
                !ParseInteger(v.substr(comma + 1), 1, 1000, h)) {
                r.error = "option --frame-size needs W,H, two whole numbers from 1 to 1000, got '" + v + "'";
                return r;
            }
            o.frameWidth = static_cast<int>(w);
            o.frameHeight = static_cast<int>(h);
        } else if (a == "--movie") {
            if (!value(o.moviePath)) return r;
            if (o.moviePath.empty()) {
                r.error = "option --movie needs a folder or an .mp4 file name";
                return r;
            }
        } else {
            r.error = "unknown option '" + a + "' (see --help)";
            return r;
        }
        if (inlineValue && !valueTaken) {
            r.error = "option " + a + " takes no value, got '" + args[i] + "'";
            return r;
        }
    }
    // A hand that follows the pointer but never shows would sit still where it was authored.
    if (o.handFollowMouse) o.hand = true;
    // Both would feed touches, and the replay's would answer a game the autoplay never saw.
    if (o.autoplay && !o.replayPath.empty())
        r.error = "options --autoplay and --replay cannot be used together";
    // Nothing is drawn without the window.
    else if (o.headless && !o.screenshotPath.empty())
        r.error = "option --screenshot needs the window (drop --headless)";
    else if (o.headless && o.fullscreen)
        r.error = "option --fullscreen needs the window (drop --headless)";
    else if (o.headless && !o.moviePath.empty())
        r.error = "option --movie needs the window (drop --headless)";
    else if (o.movieCrop && (o.moviePath.empty() || !o.frame16x9))
        r.error = "option --movie-crop needs --movie and --frame16x9";
    return r;
}

} // namespace snapfit
