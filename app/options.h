#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace snapfit {

/// The program's command line. Each field is filled by one row of the option table
/// (`OptionTable`), which also says what the option's value looks like and what it means.
struct Options {
    static constexpr unsigned long long DEFAULT_SEED = 1;
    /// The most --frames takes; a replay's touches lie within it too.
    static constexpr long long MAX_FRAMES = 1LL << 40;
    /// The window's size without --size (headless, the screen is `engine::Screen`'s default).
    static constexpr int DEFAULT_WINDOW_WIDTH = 450;
    static constexpr int DEFAULT_WINDOW_HEIGHT = 800;

    bool headless = false;
    bool fullscreen = false;         ///< Start the window filling the screen (F11 switches).
    std::optional<long long> frames; ///< Quit in order after this many frames.
    std::string prefsPath;           ///< Empty: the default preference file.
    std::string assetsDir;           ///< Empty: the assets beside the program.
    bool watch = false;              ///< Follow the asset folder: changed files reload the level.
    int width = 0;                   ///< 0: the default (DEFAULT_WINDOW_*; headless, the screen's).
    int height = 0;
    float dpi = 0;                          ///< 0: the display's (headless, the screen's default).
    std::optional<unsigned long long> seed; ///< Empty: a replay's own seed, else DEFAULT_SEED.
    std::string logFile;
    std::string tracePath;      ///< Empty: no trace.
    std::string replayPath;     ///< Touches to feed instead of live ones.
    std::string recordPath;     ///< Where the touches fed to the game are written.
    std::string screenshotPath; ///< Where the last frame is written as a PNG.
    std::string wavPath;        ///< Where the mixed sound is written as a WAV file.
    bool mute = false;          ///< Start with the sound off.
    /// Less motion: no glides, punches or flashes, fewer and slower particles (in the browser
    /// also when the system asks for reduced motion).
    bool reduceMotion = false;
    std::optional<int> level;    ///< The level number to start at instead of the saved one.
    std::optional<int> autoplay; ///< Levels to play by injected touches, then quit.
    bool version = false;
    bool help = false;

    // The debug view and capture.
    bool debug = false;           ///< Start with the debug view on (F1 toggles it in the window).
    bool hand = false;            ///< Show the hand overlay at the touches.
    bool handFollowMouse = false; ///< The hand follows the pointer while no finger is down.
    bool handShadow = false;      ///< The hand has its drop shadow.
    int handType = 1;             ///< The hand look, counted from 1.
    float handOffsetX = 0;        ///< Added to the hand's position, in the overlay's units.
    float handOffsetY = 0;
    float handRotation = 0; ///< Degrees.
    bool frame16x9 = false; ///< Outline the capture frame (in the debug view).
    int frameWidth = 9;     ///< The capture frame's proportions.
    int frameHeight = 16;
    std::string moviePath;  ///< A folder for numbered PNGs, or an .mp4 made by ffmpeg.
    bool movieCrop = false; ///< The movie holds only the capture frame.
};

/// Where the program runs. The options mean the same in both; some defaults differ, and a few
/// options are the native program's only.
enum class Host { Native, Browser };

#ifdef __EMSCRIPTEN__
inline constexpr Host THIS_HOST = Host::Browser;
#else
inline constexpr Host THIS_HOST = Host::Native;
#endif

/// How an option's value is written on the command line.
enum class OptionKind {
    Flag,        ///< no value
    Integer,     ///< a whole number within [min, max]
    Number,      ///< a finite number within [min, max] (above min when `minExclusive`)
    NumberPair,  ///< X,Y: two numbers, each within [min, max]
    IntegerPair, ///< W,H: two whole numbers, each within [min, max]
    Size,        ///< WxH: two whole numbers, each within [min, max]
    Path,        ///< a file or folder name
};

/// The two fields a pair fills, first and second.
template <typename T>
struct FieldPair {
    T Options::*first;
    T Options::*second;
};

/// The `Options` field an option fills; the row's kind says how its value is read.
using OptionField =
    std::variant<bool Options::*, int Options::*, float Options::*, std::string Options::*,
                 std::optional<int> Options::*, std::optional<long long> Options::*,
                 std::optional<unsigned long long> Options::*, FieldPair<int>, FieldPair<float>>;

/// One option, declared once: it drives the parser, --help (and the manual page made from it),
/// the browser's query and the check of the README's table.
struct OptionSpec {
    // Every member has an initializer, so a row names only what it sets.
    std::string name{};        ///< "--frames"
    std::string placeholder{}; ///< the value as help writes it: "N", "FILE", "WxH"; empty for a flag
    OptionKind kind = OptionKind::Flag;
    OptionField field{};
    double min = 0; ///< the range of a number, or of each of a pair's numbers
    double max = 0;
    bool minExclusive = false;
    /// What a bad value should have been, before its range ("a whole number of frames"); for a
    /// path, what an empty one lacks ("a file name"), or empty when an empty path is allowed.
    std::string needs{};
    std::string help{};           ///< one sentence, without the default
    std::string defaultText{};    ///< shown as "(default: ...)"; empty: none shown
    std::string browserHelp{};    ///< in the browser's help instead of `help`, when not empty
    std::string browserDefault{}; ///< in the browser's help instead of `defaultText`, when not empty
    bool nativeOnly = false;      ///< refused in the browser
    std::string alias{};          ///< another name for it ("-h"), not shown
    std::string implies{};        ///< a flag this one turns on too
};

/// Every option, in the order --help lists them.
const std::vector<OptionSpec>& OptionTable();

struct ParseResult {
    Options options;
    /// One line naming the bad option or value; empty when the command line is good.
    std::string error;
};

/// Reads a command line (after the program's name): `--name value` or `--name=value`.
ParseResult ParseOptions(const std::vector<std::string>& args, Host host = THIS_HOST);
/// Reads the browser page's URL query (`?level=0&seed=3&debug`): each key is an option without
/// its `--`; a flag takes no value, 1 or true (0 or false leave it off); every other option
/// needs a value. `+` and %XX escapes are decoded as the browser encodes them.
ParseResult ParseQuery(std::string_view query);
/// The usage and every option with its default, for this host. Natively two columns in lines of
/// at most 80 (the manual page is made from it); the browser's is one column for a phone's page,
/// each option on its line with its help on the next, indented, unwrapped for the page to wrap.
std::string HelpText(Host host = THIS_HOST);

} // namespace snapfit
