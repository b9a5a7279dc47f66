/*
 * Turns a command line or a page's URL query into options, and writes the help, all from a single
 * table with one row per option. Both parsers look a name up in the table and set a flag
 * themselves or hand the value to a setter, which parses it by the row's kind, checks the row's
 * range and stores it through the member pointer the row holds. Reading stops at the first error.
 * After the last option come the implied flags, then the rules across options, so the order in
 * which options are given does not matter to those rules.
 */
#include "app/options.h"

#include "game/flow/player_profile.h"
#include "platform/log/log.h"
#include "platform/time/screen.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace snapfit {
namespace {

using engine::PrintableText;

constexpr long long MAX_FRAMES = Options::MAX_FRAMES;
// The profile's range: a level given here is played as given.
constexpr long long MAX_LEVEL = PlayerProfile::MAX_LEVEL;
// This and the other integer limits for sizes, hand looks and frame sides lie well within int,
// which the unchecked casts to int further down depend on.
constexpr long long MAX_SIZE = 16384;
constexpr int MAX_DPI = 10000;
// A power of two, so the double that carries it in the table is exact and casts back to the same
// long long. The largest long long would round up to 2^63 as a double, and that cast back would
// overflow.
constexpr long long MAX_SEED = 1LL << 62;
constexpr int MAX_HAND_TYPE = 1'000'000;
constexpr float MAX_HAND_OFFSET = 1e6f;
constexpr float MAX_HAND_ROTATION = 3600;
constexpr int MAX_FRAME_SIDE = 1000;

/// A range bound as a person writes it: whole numbers without a fraction.
std::string BoundText(double v) {
    // The cast needs a bound that fits long long; the table's largest written as a number here,
    // the seed's 2^62, does.
    if (v == std::floor(v)) return std::to_string(static_cast<long long>(v));
    // std::to_string gives six decimals: 0.5 becomes "0.500000", and dropping the trailing zeros
    // leaves "0.5". Whole numbers have returned above, so 100 cannot lose its zeros here.
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    return s;
}

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// The order of the rows is the order of the help. C++ requires the named fields of a row to follow
// their order of declaration in OptionSpec, and a field left out keeps its default there. The
// default texts are built from `d` and the Options constants where there is a value to show, so a
// changed default changes the help with it.
std::vector<OptionSpec> MakeTable() {
    using K = OptionKind;
    const Options d; // the defaults, as a run without the option has them
    const std::string screen = SizeText(engine::Screen::DEFAULT_WIDTH, engine::Screen::DEFAULT_HEIGHT);
    const std::string headlessDpi = "headless " + BoundText(engine::Screen::DEFAULT_DPI);
    // One row an option, laid out by hand: the formatter would give every field its own line.
    // clang-format off
    return {
        {.name = "--headless", .field = &Options::headless, .help = "run without a window or drawing"},
        {.name = "--fullscreen", .field = &Options::fullscreen,
         .help = "start with the window filling the screen (F11 switches, Escape quits)",
         .browserHelp = "start with the game filling the screen (browsers allow it from the first touch "
                        "or key)"},
        {.name = "--frames", .placeholder = "N", .kind = K::Integer, .field = &Options::frames,
         .min = 1, .max = MAX_FRAMES, .needs = "a whole number of frames",
         .help = "quit in order after N frames"},
        {.name = "--prefs", .placeholder = "FILE", .kind = K::Path, .field = &Options::prefsPath,
         .needs = "a file name",
         .help = "preference file, held for the run; --autoplay and --replay runs keep theirs in memory",
         .defaultText = "$XDG_DATA_HOME/snapfit/prefs.json, else ~/.local/share/snapfit/prefs.json; with "
                        "neither, none: the level is kept for the run only",
         .browserHelp = "the localStorage key that holds the preferences; --autoplay and --replay runs "
                        "keep theirs in memory",
         .browserDefault = "snapfit.prefs"},
        {.name = "--assets", .placeholder = "DIR", .kind = K::Path, .field = &Options::assetsDir,
         .help = "asset folder",
         .defaultText = "the one beside the program, else the installed share/snapfit/assets, or "
                        "share/games/snapfit/assets as the Debian package lays it out",
         .browserHelp = "asset folder, in the page's files", .browserDefault = "/assets"},
        {.name = "--watch", .field = &Options::watch,
         .help = "reload an asset file changed on disk within a second of game time and rebuild the level or "
                 "the scene from it; one that does not load is shown over the game, which plays on",
         .nativeOnly = true},
        {.name = "--size", .placeholder = "WxH", .kind = K::Size,
         .field = FieldPair<int>{&Options::width, &Options::height},
         .min = 1, .max = MAX_SIZE, .needs = "WIDTHxHEIGHT in pixels",
         .help = "window size, or headless the screen size in pixels",
         .defaultText = SizeText(Options::DEFAULT_WINDOW_WIDTH, Options::DEFAULT_WINDOW_HEIGHT) +
                        "; headless " + screen,
         .browserHelp = "headless, the screen size in pixels; the canvas ignores it and takes the page's "
                        "size at the device's pixel ratio",
         .browserDefault = screen},
        {.name = "--dpi", .placeholder = "N", .kind = K::Number, .field = &Options::dpi,
         .min = 0, .max = MAX_DPI, .minExclusive = true, .needs = "a number",
         .help = "screen density in dots per inch", .defaultText = "the display's; " + headlessDpi,
         .browserDefault = "the screen's, from its kind: 160 CSS pixels an inch on a phone, 132 on a "
                           "tablet, 96 with a mouse, times the pixels drawn per CSS pixel (at most 2); " +
                           headlessDpi},
        {.name = "--seed", .placeholder = "N", .kind = K::Integer, .field = &Options::seed,
         .min = 0, .max = static_cast<double>(MAX_SEED), .needs = "a whole number",
         .help = "random seed", .defaultText = std::to_string(Options::DEFAULT_SEED)},
        {.name = "--log-file", .placeholder = "FILE", .kind = K::Path, .field = &Options::logFile,
         .help = "also append the log to FILE ('-': standard output)"},
        {.name = "--trace", .placeholder = "FILE", .kind = K::Path, .field = &Options::tracePath,
         .needs = "a file name",
         .help = "write the game's events to FILE ('-': standard output), one JSON object a line"},
        {.name = "--replay", .placeholder = "FILE", .kind = K::Path, .field = &Options::replayPath,
         .needs = "a file name", .help = "feed the touches, keys and mouse of FILE (as --record writes them)"},
        {.name = "--record", .placeholder = "FILE", .kind = K::Path, .field = &Options::recordPath,
         .needs = "a file name", .help = "write the touches, keys and mouse fed to the game to FILE ('-': standard output)"},
        {.name = "--level", .placeholder = "N", .kind = K::Integer, .field = &Options::level,
         .min = 0, .max = MAX_LEVEL, .needs = "a whole number",
         .help = "start at level number N instead of the saved one"},
        {.name = "--autoplay", .placeholder = "N", .kind = K::Integer, .field = &Options::autoplay,
         .min = 1, .max = MAX_LEVEL, .needs = "a whole number",
         .help = "play N levels by touches, then quit (status 1 if one is not won)"},
        {.name = "--screenshot", .placeholder = "FILE", .kind = K::Path, .field = &Options::screenshotPath,
         .needs = "a file name", .help = "write the last frame drawn to FILE as a PNG (not with --headless)"},
        {.name = "--debug", .field = &Options::debug,
         .help = "start with the debug view on (F1 toggles it): frame time, objects, draw calls, the "
                 "sensors', colliders' and frame's gizmos"},
        {.name = "--hand", .field = &Options::hand, .help = "draw a hand at the touches, for a capture"},
        {.name = "--hand-follow-mouse", .field = &Options::handFollowMouse,
         .help = "the hand follows the pointer while no finger is down (implies --hand)",
         .implies = "--hand"},
        {.name = "--hand-shadow", .field = &Options::handShadow, .help = "the hand has a drop shadow"},
        {.name = "--hand-type", .placeholder = "N", .kind = K::Integer, .field = &Options::handType,
         .min = 1, .max = MAX_HAND_TYPE, .needs = "a hand look",
         .help = "the hand look, counted from 1; past the last, they cycle",
         .defaultText = std::to_string(d.handType)},
        {.name = "--hand-offset", .placeholder = "X,Y", .kind = K::NumberPair,
         .field = FieldPair<float>{&Options::handOffsetX, &Options::handOffsetY},
         .min = -MAX_HAND_OFFSET, .max = MAX_HAND_OFFSET, .needs = "X,Y in UI units",
         .help = "added to the hand's position, in UI units",
         .defaultText = BoundText(d.handOffsetX) + "," + BoundText(d.handOffsetY)},
        {.name = "--hand-rotation", .placeholder = "DEG", .kind = K::Number, .field = &Options::handRotation,
         .min = -MAX_HAND_ROTATION, .max = MAX_HAND_ROTATION, .needs = "degrees",
         .help = "the hand turned by DEG degrees", .defaultText = BoundText(d.handRotation)},
        {.name = "--frame16x9", .field = &Options::frame16x9,
         .help = "outline the capture frame (seen with --debug)"},
        {.name = "--frame-size", .placeholder = "W,H", .kind = K::IntegerPair,
         .field = FieldPair<int>{&Options::frameWidth, &Options::frameHeight},
         .min = 1, .max = MAX_FRAME_SIDE, .needs = "W,H, two whole numbers",
         .help = "the capture frame's proportions, width to height",
         .defaultText = std::to_string(d.frameWidth) + "," + std::to_string(d.frameHeight)},
        {.name = "--movie", .placeholder = "PATH", .kind = K::Path, .field = &Options::moviePath,
         .needs = "a folder or an .mp4 file name",
         .help = "write every frame drawn (1/60 s of game time each) as numbered PNGs into the folder "
                 "PATH, or as an H.264 video when PATH ends in .mp4 (needs ffmpeg); never over an "
                 "earlier movie; not with --headless",
         .nativeOnly = true},
        {.name = "--movie-crop", .field = &Options::movieCrop,
         .help = "the movie holds only the capture frame (with --frame16x9)", .nativeOnly = true},
        {.name = "--wav", .placeholder = "FILE", .kind = K::Path, .field = &Options::wavPath,
         .needs = "a file name", .help = "write the game's sound, mixed in game time, to FILE (16-bit WAV)"},
        {.name = "--mute", .field = &Options::mute,
         .help = "start with the sound off (M or the speaker button toggles it)"},
        {.name = "--reduce-motion", .field = &Options::reduceMotion,
         .help = "less motion: no glides, punches or flashes, fewer and slower particles (in the "
                 "browser also when the system asks for it)"},
        {.name = "--version", .field = &Options::version, .help = "print the version and exit"},
        {.name = "--help", .field = &Options::help, .help = "print this help and exit", .alias = "-h"},
    };
    // clang-format on
}

/// Checks across options, after every option is read; the first that fails is the error.
struct Rule {
    // True when the options break the rule. The lambdas in RULES capture nothing, which is what
    // lets them convert to a plain function pointer.
    bool (*broken)(const Options&);
    const char* error;
};

// The order decides which message is shown when several rules are broken: `--headless --screenshot
// -` breaks two of them and reports the missing window, because that rule stands first.
const Rule RULES[] = {
    // Both would feed touches, and the replay's would answer a game the autoplay never saw.
    {[](const Options& o) { return o.autoplay && !o.replayPath.empty(); },
     "options --autoplay and --replay cannot be used together"},
    // Nothing is drawn without the window.
    {[](const Options& o) { return o.headless && !o.screenshotPath.empty(); },
     "option --screenshot needs the window (drop --headless)"},
    {[](const Options& o) { return o.headless && o.fullscreen; },
     "option --fullscreen needs the window (drop --headless)"},
    {[](const Options& o) { return o.headless && !o.moviePath.empty(); },
     "option --movie needs the window (drop --headless)"},
    {[](const Options& o) { return o.movieCrop && (o.moviePath.empty() || !o.frame16x9); },
     "option --movie-crop needs --movie and --frame16x9"},
    // '-' is standard output for the outputs written as a stream; these are files written whole
    // or in place (a WAV's header comes last), or a folder.
    {[](const Options& o) { return o.wavPath == "-"; },
     "option --wav needs a file it can go back into, not standard output (write ./- for a file named -)"},
    {[](const Options& o) { return o.screenshotPath == "-"; },
     "option --screenshot writes a file, not standard output (write ./- for a file named -)"},
    {[](const Options& o) { return o.moviePath == "-"; },
     "option --movie writes a video or a folder, not standard output (write ./- for a folder named -)"},
};

// Matches the whole name, dashes included, and gives null for a name no row has. The pointer goes
// into the static table, so it stays valid for the rest of the run.
const OptionSpec* Find(const std::string& name) {
    // The test for an empty alias matters: without it an empty argument would match the first row
    // that has no alias.
    for (const OptionSpec& row : OptionTable())
        if (row.name == name || (!row.alias.empty() && row.alias == name)) return &row;
    return nullptr;
}

// Gets the member pointer of the exact type the caller expects for the row's kind. A row whose
// kind and field disagree is met here, when its option is first used, and not when the table is
// built.
template <typename Field>
Field FieldOf(const OptionSpec& row) {
    const Field* field = std::get_if<Field>(&row.field);
    SNAPFIT_ASSERT(field != nullptr, "an option's field does not fit its kind");
    return *field;
}

/// Whether `text` can start a number: strtoll and strtof would skip leading white space, so
/// "\r9" would read as 9.
bool StartsNumber(const std::string& text) {
    // Empty text is refused here because strtoll would read it as 0 and stop at the terminator,
    // just as after a good number. The cast is needed since isspace is undefined for a negative
    // char, as bytes above 127 can be.
    return !text.empty() && !std::isspace(static_cast<unsigned char>(text.front()));
}

// Writes `out` only on success. The bounds come as doubles, as the table holds them, and are
// compared as long long so that large values are not rounded.
bool ParseInteger(const std::string& text, double min, double max, long long& out) {
    if (!StartsNumber(text)) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number fail.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // "12abc" leaves `end` on the a, and text without digits leaves it at the start, so both are
    // refused. "-5" parses and is then refused by a range that starts at 0.
    if (errno != 0 || *end != '\0' || v < static_cast<long long>(min) || v > static_cast<long long>(max))
        return false;
    out = v;
    return true;
}

// As for integers, `out` is written only on success, but errno is not needed: an overflow comes
// back as infinity, which the finite test refuses.
bool ParseNumber(const std::string& text, const OptionSpec& row, float& out) {
    if (!StartsNumber(text)) return false;
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // strtof also reads the words "inf" and "nan". The finite test has to catch NaN, since each
    // comparison with it is false and the range would let it through. With minExclusive the lower
    // bound itself is refused: `--dpi 0` fails and `--dpi 0.5` passes.
    if (*end != '\0' || !std::isfinite(v) || v > row.max || v < row.min || (row.minExclusive && v <= row.min))
        return false;
    out = v;
    return true;
}

/// "A<separator>B" split at the first separator; false without one.
bool Split(const std::string& text, char separator, std::string& a, std::string& b) {
    // Later separators stay in the second half, where the number parsers stop at them: "16,9,1"
    // splits into "16" and "9,1", and the second is refused.
    const auto at = text.find(separator);
    if (at == std::string::npos) return false;
    a = text.substr(0, at);
    b = text.substr(at + 1);
    return true;
}

/// The error for a value that is not the row's kind or lies outside its range.
std::string BadValue(const OptionSpec& row, const std::string& text) {
    // Stays empty for flags and paths, which have no range. For a pair the bounds hold for each
    // half, so `--size 0x5` reports "needs WIDTHxHEIGHT in pixels, each from 1 to 16384, got
    // '0x5'".
    std::string range;
    switch (row.kind) {
    case OptionKind::Integer:
        range = " from " + BoundText(row.min) + " to " + BoundText(row.max);
        break;
    case OptionKind::Number:
        range = row.minExclusive ? " above " + BoundText(row.min) + " and at most " + BoundText(row.max)
                                 : " from " + BoundText(row.min) + " to " + BoundText(row.max);
        break;
    case OptionKind::NumberPair:
    case OptionKind::IntegerPair:
    case OptionKind::Size:
        range = ", each from " + BoundText(row.min) + " to " + BoundText(row.max);
        break;
    case OptionKind::Flag:
    case OptionKind::Path:
        break;
    }
    return "option " + row.name + " needs " + row.needs + range + ", got '" + PrintableText(text) + "'";
}

// Stores a value already checked against the row's range, in whichever integer type the field has.
// Assigning to an optional field marks it as given even when the value is 0.
void StoreInteger(const OptionSpec& row, long long v, Options& o) {
    // The lambda is compiled once for each type the field can have, so `if constexpr` is required:
    // with a plain `if`, the assignments would also have to compile for strings and pairs.
    std::visit(
        [&](auto field) {
            using Field = decltype(field);
            // The cast to int checks nothing, so a row with an int field must have a maximum that
            // fits int.
            if constexpr (std::is_same_v<Field, int Options::*> ||
                          std::is_same_v<Field, std::optional<int> Options::*>)
                o.*field = static_cast<int>(v);
            else if constexpr (std::is_same_v<Field, std::optional<long long> Options::*>)
                o.*field = v;
            else if constexpr (std::is_same_v<Field, std::optional<unsigned long long> Options::*>)
                o.*field = static_cast<unsigned long long>(v);
            else
                SNAPFIT_ASSERT(false, "an integer option fills a field that holds no integer");
        },
        row.field);
}

/// Reads `text` as the value of `row` (not a flag) into `o`; the error line, or empty.
std::string SetValue(const OptionSpec& row, const std::string& text, Options& o) {
    // Each kind parses fully before it stores, so a refused value leaves `o` as it was.
    switch (row.kind) {
    case OptionKind::Flag:
        SNAPFIT_ASSERT(false, "a flag takes no value");
        return "";
    case OptionKind::Path:
        // A row with no `needs` text accepts an empty value: `--assets=` stores an empty string,
        // while `--trace=` is an error.
        if (text.empty() && !row.needs.empty()) return "option " + row.name + " needs " + row.needs;
        o.*FieldOf<std::string Options::*>(row) = text;
        return "";
    case OptionKind::Integer: {
        long long v = 0;
        if (!ParseInteger(text, row.min, row.max, v)) return BadValue(row, text);
        StoreInteger(row, v, o);
        return "";
    }
    case OptionKind::Number: {
        float v = 0;
        if (!ParseNumber(text, row, v)) return BadValue(row, text);
        o.*FieldOf<float Options::*>(row) = v;
        return "";
    }
    case OptionKind::NumberPair: {
        std::string a, b;
        float x = 0, y = 0;
        // Both halves must parse before either is stored, and the error quotes the whole text
        // rather than the half that failed.
        if (!Split(text, ',', a, b) || !ParseNumber(a, row, x) || !ParseNumber(b, row, y))
            return BadValue(row, text);
        const auto fields = FieldOf<FieldPair<float>>(row);
        o.*fields.first = x;
        o.*fields.second = y;
        return "";
    }
    case OptionKind::IntegerPair:
    case OptionKind::Size: {
        std::string a, b;
        long long x = 0, y = 0;
        // The two kinds differ only in their separator. It is matched exactly, so "1280X720" with
        // a capital X is refused.
        if (!Split(text, row.kind == OptionKind::Size ? 'x' : ',', a, b) ||
            !ParseInteger(a, row.min, row.max, x) || !ParseInteger(b, row.min, row.max, y))
            return BadValue(row, text);
        const auto fields = FieldOf<FieldPair<int>>(row);
        o.*fields.first = static_cast<int>(x);
        o.*fields.second = static_cast<int>(y);
        return "";
    }
    }
    return "";
}

// The hint is spelled as the host's user would type it: `?help` in an address, `--help` in a
// shell.
std::string Unknown(const std::string& name, Host host) {
    return "unknown option '" + PrintableText(name) + "' (see " +
           (host == Host::Browser ? "?help" : "--help") + ")";
}

std::string NotHere(const OptionSpec& row) {
    return "option " + row.name + " is not available in the browser";
}

/// What holds once every option is read: the flags others imply, then the rules across them.
void Conclude(ParseResult& r) {
    // After a failed read the options are only partly filled, so nothing is concluded from them
    // and the first error stands.
    if (!r.error.empty()) return;
    // One pass in table order, so an implied flag that itself implied another would pass it on
    // only if its row came later. Only a flag may have `implies`, and it must name another flag's
    // row exactly, as the result of Find is used without a test. The implied flag wins over an
    // explicit off: `?hand=0&hand-follow-mouse=1` ends with the hand on.
    for (const OptionSpec& row : OptionTable())
        if (!row.implies.empty() && r.options.*FieldOf<bool Options::*>(row))
            r.options.*FieldOf<bool Options::*>(*Find(row.implies)) = true;
    // Runs after the implied flags are set, so a rule sees the options as the run will have them.
    for (const Rule& rule : RULES)
        if (rule.broken(r.options)) {
            r.error = rule.error;
            return;
        }
}

// The value from 0 to 15 of a hex digit in either case, or -1, which callers test for before they
// use it.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// A query's key or value as the browser's URLSearchParams reads it: `+` is a space, %XX a
/// byte, and a % not followed by two hex digits stays as it is.
std::string DecodeQueryPart(std::string_view part) {
    std::string out;
    // Decoding never makes the text longer, so this one reservation is enough.
    out.reserve(part.size());
    for (size_t i = 0; i < part.size(); ++i) {
        if (part[i] == '+') {
            out += ' ';
        } else if (part[i] == '%' && i + 2 < part.size() && HexDigit(part[i + 1]) >= 0 &&
                   HexDigit(part[i + 2]) >= 0) {
            // `%2B` gives 2 * 16 + 11 = 43, a plus sign. What is decoded is not read again, so
            // that plus does not turn into a space and `%2525` gives `%25`. Bytes above 127 pass
            // through one by one, which keeps UTF-8 text whole.
            out += static_cast<char>(HexDigit(part[i + 1]) * 16 + HexDigit(part[i + 2]));
            // Skips the two digits; the loop's own step moves past the percent sign.
            i += 2;
        } else {
            out += part[i];
        }
    }
    return out;
}

// Applies to the native help only; the browser's lines are left for the page to wrap.
constexpr size_t HELP_WIDTH = 80;
constexpr size_t HELP_COLUMN = 22; // where each option's description starts
/// The browser's help line under its option.
constexpr size_t BROWSER_HELP_INDENT = 4;

/// Appends `text` word by word from `column` on, breaking lines before HELP_WIDTH; the lines
/// after the first start at HELP_COLUMN.
void Wrap(const std::string& text, size_t column, std::string& out) {
    // The first word follows the option's head without a space or a break, whatever its length,
    // since the head already ends in spaces.
    bool first = true;
    for (size_t end = 0;; first = false) {
        // Runs of white space count as one gap. Once the last word is taken, `end` is the text's
        // size and this search finds nothing, which ends the loop.
        const size_t start = text.find_first_not_of(" \t\n\v\f\r", end);
        if (start == std::string::npos) break;
        end = std::min(text.find_first_of(" \t\n\v\f\r", start), text.size());
        const std::string word = text.substr(start, end - start);
        // The 1 is the space before the word: at column 75 a word of 4 letters ends at 80 and
        // fits, and one of 5 starts a new line. A word too long for any line is not split but runs
        // past the width.
        if (!first && column + 1 + word.size() > HELP_WIDTH) {
            out += "\n" + std::string(HELP_COLUMN, ' ');
            column = HELP_COLUMN;
        } else if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    out += '\n';
}

} // namespace

const std::vector<OptionSpec>& OptionTable() {
    // Built on the first call and kept until the program ends, which is what lets Find hand out
    // pointers to its rows.
    static const std::vector<OptionSpec> table = MakeTable();
    return table;
}

// Each element is read as an option or its value, so the caller must leave out the program's name.
// An option given twice keeps the later value: `--seed 1 --seed 2` runs with 2.
ParseResult ParseOptions(const std::vector<std::string>& args, Host host) {
    ParseResult r;
    for (size_t i = 0; i < args.size() && r.error.empty(); ++i) {
        // `--name=value` is the same as `--name value`; only the first = splits.
        const size_t equals = args[i].rfind("--", 0) == 0 ? args[i].find('=') : std::string::npos;
        // Without an equals sign the length is npos and the whole argument is the name. `--seed=3`
        // has it at 6, which gives `--seed`. An argument with a single dash is not split, so
        // `-h=1` is an unknown option.
        const std::string name = args[i].substr(0, equals);
        const OptionSpec* row = Find(name);
        if (!row) {
            r.error = Unknown(name, host);
        } else if (row->nativeOnly && host == Host::Browser) {
            r.error = NotHere(*row);
        } else if (row->kind == OptionKind::Flag) {
            if (equals != std::string::npos)
                r.error = "option " + row->name + " takes no value, got '" + PrintableText(args[i]) + "'";
            else
                r.options.*FieldOf<bool Options::*>(*row) = true;
        } else if (equals != std::string::npos) {
            // The value is everything after the first equals sign; it may hold more of them, or be
            // empty, which is then for the row's kind to judge.
            r.error = SetValue(*row, args[i].substr(equals + 1), r.options);
        } else if (i + 1 < args.size()) {
            // The increment consumes the next argument so that the loop does not read it as an
            // option. It is taken whatever it starts with, so `--hand-rotation -45` needs no
            // equals sign.
            r.error = SetValue(*row, args[++i], r.options);
        } else {
            r.error = "option " + row->name + " needs a value";
        }
    }
    Conclude(r);
    return r;
}

// Differs from the command line in that names come without dashes, a flag may be switched off, and
// the host is taken to be the browser. As there, a repeated option keeps its last value.
ParseResult ParseQuery(std::string_view query) {
    ParseResult r;
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    while (!query.empty() && r.error.empty()) {
        const std::string_view pair = query.substr(0, query.find('&'));
        // Drops the pair and the `&` after it. From `level=0&debug` it first drops 7 + 1
        // characters and leaves `debug`. The last pair has no `&`, and the minimum keeps the
        // removal within the view, beyond which remove_prefix is undefined.
        query.remove_prefix(std::min(query.size(), pair.size() + 1));
        // `a&&b` or a trailing `&` gives an empty pair, which is passed over rather than reported
        // as an unknown option.
        if (pair.empty()) continue;
        const size_t equals = pair.find('=');
        // Decoding comes after the split, so an escaped `%26` or `%3D` is part of the text and not
        // a separator. With the dashes added, the alias `-h` cannot be reached from a query: `?h`
        // looks for `--h`, which is unknown.
        const std::string name = "--" + DecodeQueryPart(pair.substr(0, equals));
        const std::string value =
            equals == std::string_view::npos ? "" : DecodeQueryPart(pair.substr(equals + 1));
        const OptionSpec* row = Find(name);
        if (!row) {
            r.error = Unknown(name, Host::Browser);
        } else if (row->nativeOnly) {
            r.error = NotHere(*row);
        } else if (row->kind == OptionKind::Flag) {
            // A page's link may spell a flag out (`?debug=1`) or switch it off (`?debug=0`).
            if (value.empty() || value == "1" || value == "true")
                r.options.*FieldOf<bool Options::*>(*row) = true;
            else if (value == "0" || value == "false")
                r.options.*FieldOf<bool Options::*>(*row) = false;
            else
                r.error = "option " + row->name + " takes no value (or 1, or 0 for off), got '" +
                          PrintableText(value) + "'";
        } else if (value.empty()) {
            // `?level` and `?level=` read alike in the browser.
            r.error = "option " + row->name + " needs a value";
        } else {
            // The value is not empty here, so the paths that accept an empty value on the command
            // line cannot be given one by a query.
            r.error = SetValue(*row, value, r.options);
        }
    }
    Conclude(r);
    return r;
}

namespace {

/// The browser's help, for a page as narrow as a phone's: one column, each option on its line
/// with its help on the next, indented; the page wraps the lines to its width.
std::string BrowserHelpText() {
    std::string out = "usage: the page's address with the options as its query, each without its --, as "
                      "in ?level=0&seed=3&debug; file options name files in the page's memory, and "
                      "/dev/stdout writes to the browser's console\n";
    for (const OptionSpec& row : OptionTable()) {
        std::string text = row.browserHelp.empty() ? row.help : row.browserHelp;
        // Falls back to the native default when the browser has none of its own: `--prefs` shows
        // `snapfit.prefs`, while `--seed` shows the shared number. Both arms are members of the
        // row, so the reference copies nothing.
        const std::string& shownDefault = row.browserDefault.empty() ? row.defaultText : row.browserDefault;
        if (!shownDefault.empty()) text += " (default: " + shownDefault + ")";
        // Options the browser refuses are still listed, with this note, so the page's help covers
        // the same rows as the native one.
        if (row.nativeOnly) text += " (not in the browser)";
        out += row.name + (row.placeholder.empty() ? "" : " " + row.placeholder) + "\n";
        out += std::string(BROWSER_HELP_INDENT, ' ') + text + "\n";
    }
    return out;
}

} // namespace

std::string HelpText(Host host) {
    if (host == Host::Browser) return BrowserHelpText();
    std::string out = "usage: snapfit [options]\n";
    for (const OptionSpec& row : OptionTable()) {
        // tools/manpage.py reads this layout: at least two spaces end the option's name and value.
        std::string head = "  " + row.name + (row.placeholder.empty() ? "" : " " + row.placeholder);
        // Pads the head to HELP_COLUMN if at least two spaces fit. "  --frames N" is 12 long and
        // gets 10; "  --hand-follow-mouse" is 21 long, so it gets just two and its text starts at
        // column 23.
        head += head.size() + 2 <= HELP_COLUMN ? std::string(HELP_COLUMN - head.size(), ' ') : "  ";
        std::string text = row.help;
        if (!row.defaultText.empty()) text += " (default: " + row.defaultText + ")";
        out += head;
        // The padded head's length is the column the text starts from, so the first line breaks at
        // the same width as the rest even when the head runs past HELP_COLUMN.
        Wrap(text, head.size(), out);
    }
    return out;
}

} // namespace snapfit
