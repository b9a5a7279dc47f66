#include "app/options.h"
#include "testkit/engine/headless.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using snapfit::Host;
using snapfit::OptionTable;
using snapfit::ParseOptions;
using snapfit::ParseQuery;

namespace {

TEST(Options, ReadsEveryOption) {
    auto r = ParseOptions({"--headless", "--frames", "3", "--prefs", "p.json", "--assets", "a", "--size",
                           "2048x1536", "--dpi", "264", "--seed", "7", "--log-file", "l.txt"});
    ASSERT_EQ(r.error, "");
    const auto& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 3);
    EXPECT_EQ(o.prefsPath, "p.json");
    EXPECT_EQ(o.assetsDir, "a");
    EXPECT_EQ(o.width, 2048);
    EXPECT_EQ(o.height, 1536);
    EXPECT_EQ(o.dpi, 264.0f);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.logFile, "l.txt");
    EXPECT_FALSE(ParseOptions({}).options.seed) << "unset, a replay's own seed holds";
    EXPECT_FALSE(o.fullscreen);
    EXPECT_TRUE(ParseOptions({"--fullscreen"}).options.fullscreen);
}

TEST(Options, ReadsTheAutomationOptions) {
    auto r = ParseOptions({"--trace", "t.jsonl", "--record", "r.jsonl", "--level", "0", "--autoplay", "8"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.tracePath, "t.jsonl");
    EXPECT_EQ(r.options.recordPath, "r.jsonl");
    // Zero is the lowest level accepted, whereas --autoplay starts from 1.
    EXPECT_EQ(r.options.level, 0);
    EXPECT_EQ(r.options.autoplay, 8);
    // Parsed apart from the list above, since --replay and --autoplay exclude each other.
    EXPECT_EQ(ParseOptions({"--replay", "p.jsonl"}).options.replayPath, "p.jsonl");
    EXPECT_EQ(ParseOptions({"--screenshot", "s.png"}).options.screenshotPath, "s.png");
    auto sound = ParseOptions({"--wav", "w.wav", "--mute"});
    EXPECT_EQ(sound.options.wavPath, "w.wav");
    EXPECT_TRUE(sound.options.mute);
    EXPECT_FALSE(ParseOptions({}).options.mute);
    // Absent, they stay unset: level 0 is a real start level.
    auto none = ParseOptions({});
    EXPECT_FALSE(none.options.level);
    EXPECT_FALSE(none.options.autoplay);
}

TEST(Options, TakeTheirValueAfterAnEqualsSignToo) {
    // Mixes both forms in one list: "--seed", "3" sits between words with an equals sign, so the
    // form is chosen word by word and not once for the whole command line.
    auto r = ParseOptions({"--level=2", "--size=450x800", "--trace=a=b.jsonl", "--seed", "3", "--frames=10"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.level, 2);
    EXPECT_EQ(r.options.width, 450);
    EXPECT_EQ(r.options.height, 800);
    EXPECT_EQ(r.options.tracePath, "a=b.jsonl") << "only the first = splits";
    EXPECT_EQ(r.options.seed, 3u);
    EXPECT_EQ(r.options.frames, 10);
    // A value that is itself an option-like word is taken as it is after '='.
    EXPECT_EQ(ParseOptions({"--log-file=--odd"}).options.logFile, "--odd");
}

TEST(Options, BadInputNamesTheOptionOrValue) {
    struct Row {
        std::vector<std::string> args;
        const char* mentions;
    };
    const Row rows[] = {
        {{"--fly"}, "'--fly'"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "ten"}, "'ten'"},
        {{"--frames", "-1"}, "'-1'"},
        {{"--size", "1080"}, "'1080'"},
        {{"--size", "0x10"}, "'0x10'"},
        {{"--dpi", "wide"}, "'wide'"},
        {{"--dpi", "0"}, "'0'"},
        {{"--seed", "1.5"}, "'1.5'"},
        {{"--prefs", ""}, "--prefs needs a file name"},
        {{"--trace"}, "--trace needs a value"},
        {{"--replay", ""}, "--replay needs a file name"},
        {{"--record", ""}, "--record needs a file name"},
        {{"--level", "-1"}, "'-1'"},
        {{"--level", "two"}, "'two'"},
        {{"--autoplay", "0"}, "'0'"}, // nothing to play
        {{"--autoplay", "3x"}, "'3x'"},
        {{"--autoplay", "1", "--replay", "r.jsonl"}, "cannot be used together"},
        {{"--screenshot", ""}, "--screenshot needs a file name"},
        {{"--wav"}, "--wav needs a value"},
        {{"--headless", "--screenshot", "s.png"}, "needs the window"},
        {{"--headless", "--fullscreen"}, "--fullscreen needs the window"},
        // '-' is standard output only for the stream outputs.
        {{"--wav", "-"}, "--wav needs a file it can go back into, not standard output"},
        {{"--screenshot", "-"}, "--screenshot writes a file, not standard output"},
        {{"--movie", "-"}, "--movie writes a video or a folder, not standard output"},
        // A range error states the range.
        {{"--level", "2147483647"}, "from 0 to 1000000000, got '2147483647'"},
        {{"--autoplay", "0"}, "from 1 to 1000000000"},
        {{"--frames", "0"}, "from 1 to 1099511627776, got '0'"},
        {{"--size", "20000x10"}, "each from 1 to 16384"},
        {{"--dpi", "-3"}, "above 0 and at most 10000"},
        {{"--seed", "-1"}, "from 0 to 4611686018427387904"},
        // The --name=value form: a flag takes none, and an empty value is still checked.
        {{"--headless=1"}, "--headless takes no value, got '--headless=1'"},
        {{"--level="}, "--level needs a whole number from 0"},
        {{"--trace="}, "--trace needs a file name"},
        {{"--levle=2"}, "unknown option '--levle' (see --help)"},
        // What is echoed is escaped: a newline or a terminal's escape prints as one clean line.
        {{"--fly\nsnapfit: all good"}, "unknown option '--fly\\nsnapfit: all good'"},
        {{"--level", "1\x1b[2J"}, "got '1\\x1b[2J'"},
        {{"--size=\r9x9"}, "got '\\r9x9'"}, // strtol would skip the \r
        {{"--headless=\x1b]0;title\x07"}, "got '--headless=\\x1b]0;title\\x07'"},
        {{"--hand-offset", "1,\xff"}, "got '1,\\xff'"}, // not UTF-8
    };
    for (const Row& row : rows) {
        auto r = ParseOptions(row.args);
        EXPECT_NE(r.error.find(row.mentions), std::string::npos) << row.args[0] << ": " << r.error;
        for (char c : r.error)
            EXPECT_GE(static_cast<unsigned char>(c), 0x20) << "one clean line: " << r.error;
    }
}

TEST(Options, ReadsTheCaptureOptions) {
    // Values that start with a minus sign are still taken as values: "-15" after --hand-rotation
    // is not read as an option. --movie-crop is accepted only because --movie and --frame16x9 are
    // in the same list.
    auto r = ParseOptions({"--debug", "--hand", "--hand-follow-mouse", "--hand-shadow", "--hand-type", "2",
                           "--hand-offset", "12.5,-30", "--hand-rotation", "-15", "--frame16x9",
                           "--frame-size", "3,4", "--movie", "shots", "--movie-crop"});
    ASSERT_EQ(r.error, "");
    const auto& o = r.options;
    // One check for all the flags, so a failure does not tell which of them stayed off.
    EXPECT_TRUE(o.debug && o.hand && o.handFollowMouse && o.handShadow && o.frame16x9 && o.movieCrop);
    EXPECT_EQ(o.handType, 2);
    // "12.5,-30" splits at the comma into x 12.5 and y -30. Both are exact in binary, so comparing
    // floats for equality is sound here.
    EXPECT_EQ(o.handOffsetX, 12.5f);
    EXPECT_EQ(o.handOffsetY, -30.0f);
    EXPECT_EQ(o.handRotation, -15.0f);
    // An explicit --frame-size wins over the default of 9 by 16, even with --frame16x9 given.
    EXPECT_EQ(o.frameWidth, 3);
    EXPECT_EQ(o.frameHeight, 4);
    EXPECT_EQ(o.moviePath, "shots");
    // Absent, every capture setting is off: a normal run draws what it always drew.
    const auto none = ParseOptions({}).options;
    EXPECT_FALSE(none.debug || none.hand || none.handFollowMouse || none.handShadow || none.frame16x9);
    // These defaults are not zero: the first look is 1 and the frame is 9 by 16, so a field left
    // at zero would be caught.
    EXPECT_EQ(none.handType, 1);
    EXPECT_EQ(none.frameWidth, 9);
    EXPECT_EQ(none.frameHeight, 16);
    EXPECT_EQ(none.moviePath, "");
    // Uses --hand-follow-mouse alone, because the long list above also passes --hand and could not
    // show that one switches the other on.
    EXPECT_TRUE(ParseOptions({"--hand-follow-mouse"}).options.hand) << "a hand that follows is shown";
}

TEST(Options, BadCaptureOptionsNameTheOptionOrValue) {
    struct Row {
        std::vector<std::string> args;
        const char* mentions;
    };
    // The pairs here are split by a comma, unlike --size, so "9x16" is refused. "inf" has a row
    // because common number parsers accept it as a float, yet it is no usable angle. The two
    // --movie-crop rows each leave out one of the two options it depends on, and both must give
    // the same message.
    const Row rows[] = {
        {{"--hand-type", "0"}, "'0'"}, // looks count from 1
        {{"--hand-type", "two"}, "'two'"},
        {{"--hand-offset", "3"}, "'3'"},
        {{"--hand-offset", "3,y"}, "'3,y'"},
        {{"--hand-rotation", "left"}, "'left'"},
        {{"--hand-rotation", "inf"}, "'inf'"},
        {{"--frame-size", "9x16"}, "'9x16'"},
        {{"--frame-size", "0,16"}, "'0,16'"},
        {{"--movie", ""}, "--movie needs a folder"},
        {{"--movie"}, "--movie needs a value"},
        {{"--headless", "--movie", "m"}, "needs the window"},
        {{"--movie-crop", "--movie", "m"}, "--movie-crop needs --movie and --frame16x9"},
        {{"--movie-crop", "--frame16x9"}, "--movie-crop needs --movie and --frame16x9"},
    };
    for (const Row& row : rows) {
        auto r = ParseOptions(row.args);
        EXPECT_NE(r.error.find(row.mentions), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line";
    }
}

// The browser's query goes through the same table: keys without their --, flags that take 1 or
// 0, and the page's escapes decoded.
TEST(OptionsInTheBrowser, ReadTheQuery) {
    auto r =
        ParseQuery("?level=0&seed=3&debug&hand-follow-mouse=1&trace=%2Fdev%2Fstdout&prefs=my+key&&mute=0");
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.level, 0);
    EXPECT_EQ(r.options.seed, 3u);
    EXPECT_TRUE(r.options.debug);
    EXPECT_TRUE(r.options.hand) << "implied by --hand-follow-mouse";
    EXPECT_EQ(r.options.tracePath, "/dev/stdout");
    EXPECT_EQ(r.options.prefsPath, "my key");
    EXPECT_FALSE(r.options.mute);
    EXPECT_EQ(ParseQuery("size=20x30&hand-offset=1,2").options.width, 20) << "the ? is optional";
    EXPECT_EQ(ParseQuery("").error, "");
    EXPECT_EQ(ParseQuery("?debug=true&debug=false").options.debug, false) << "the last one wins";
}

TEST(OptionsInTheBrowser, BadQueriesNameTheOptionOrValue) {
    const std::pair<const char*, const char*> rows[] = {
        {"?levle=0", "unknown option '--levle' (see ?help)"},
        {"?level", "option --level needs a value"},
        {"?level=", "option --level needs a value"},
        {"?level=-1", "option --level needs a whole number from 0 to 1000000000, got '-1'"},
        {"?debug=yes", "option --debug takes no value (or 1, or 0 for off), got 'yes'"},
        {"?autoplay=1&replay=r.jsonl", "options --autoplay and --replay cannot be used together"},
        // A browser writes no movie: said at once, not after the page has loaded the game.
        {"?movie=m", "option --movie is not available in the browser"},
        {"?movie-crop", "option --movie-crop is not available in the browser"},
        {"?%0Alevel=1", "unknown option '--\\nlevel' (see ?help)"},
        {"?seed=%1B%5B2J", "got '\\x1b[2J'"},
    };
    for (const auto& [query, error] : rows)
        EXPECT_NE(ParseQuery(query).error.find(error), std::string::npos) << query;
    EXPECT_EQ(ParseOptions({"--movie", "m"}, Host::Browser).error,
              "option --movie is not available in the browser");
    EXPECT_EQ(ParseOptions({"--movie", "m"}, Host::Native).error, "");
}

std::string ReadSource(const std::string& path) {
    std::ifstream in(testkit::SourceDir() + "/" + path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// Each option as its README row or help line names it: "--name" or "--name VALUE".
std::vector<std::string> TableNames() {
    std::vector<std::string> names;
    for (const auto& row : OptionTable())
        names.push_back(row.name + (row.placeholder.empty() ? "" : " " + row.placeholder));
    return names;
}

// The README's option table is written by hand: it must name every option, in the table's order,
// with the same value names.
TEST(OptionDocs, TheReadmeTableNamesEveryOptionAsTheTableDoes) {
    const std::string readme = ReadSource("README.md");
    const size_t section = readme.find("\n## Options\n");
    ASSERT_NE(section, std::string::npos) << "README.md has no Options section";
    std::vector<std::string> names;
    std::istringstream lines(readme.substr(section + 1));
    std::string line;
    std::getline(lines, line); // the heading
    bool inTable = false;
    while (std::getline(lines, line) && line.rfind("## ", 0) != 0) {
        if (line.rfind("|", 0) != 0) {
            if (inTable) break; // the table ends at its first line that is not a row
            continue;
        }
        inTable = true;
        // Every `code` span of the first cell.
        const std::string first = line.substr(1, line.find(" |", 1) - 1);
        for (size_t open = first.find('`'); open != std::string::npos; open = first.find('`', open)) {
            const size_t close = first.find('`', open + 1);
            if (close == std::string::npos) break;
            names.push_back(first.substr(open + 1, close - open - 1));
            open = close + 1;
        }
    }
    EXPECT_EQ(names, TableNames());
}

/// The option an option's help line starts with, read as tools/manpage.py reads it: two spaces,
/// the name and at most one word for its value, two spaces or more, the description. Empty for
/// any other line.
std::string HelpLineOption(const std::string& line) {
    if (line.rfind("  -", 0) != 0) return "";
    size_t end = line.find(' ', 2);
    if (end == std::string::npos) return "";
    if (end + 1 < line.size() && line[end + 1] != ' ') end = line.find(' ', end + 1); // the value's word
    const size_t text = line.find_first_not_of(' ', end);
    if (end == std::string::npos || text == std::string::npos || text - end < 2) return "";
    return line.substr(2, end - 2);
}

// The manual page is made from --help (tools/manpage.py): each option's line must have the
// layout it reads, and every line fits a terminal.
TEST(OptionDocs, TheHelpListsEveryOptionInTheLayoutTheManualPageReads) {
    const std::string help = snapfit::HelpText(Host::Native);
    EXPECT_EQ(help.rfind("usage:", 0), 0u);
    std::vector<std::string> names;
    std::istringstream lines(help);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 80u) << line;
        if (const std::string name = HelpLineOption(line); !name.empty()) names.push_back(name);
    }
    EXPECT_EQ(names, TableNames());
}

// A phone's page is one column: after the usage, each option's line and then its help below it,
// indented, which the page wraps to its width (web/webapp_test.py looks at it there).
TEST(OptionDocs, TheBrowsersHelpIsOneColumnOfOptionsEachWithItsHelpBelow) {
    std::istringstream lines(snapfit::HelpText(Host::Browser));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.rfind("usage:", 0), 0u);
    std::vector<std::string> names;
    while (std::getline(lines, line)) {
        ASSERT_EQ(line.rfind("--", 0), 0u) << "an option's line: " << line;
        names.push_back(line);
        std::string help;
        ASSERT_TRUE(std::getline(lines, help)) << "no help under " << line;
        EXPECT_EQ(help.find_first_not_of(' '), 4u) << "help indented by four under " << line << ": " << help;
    }
    EXPECT_EQ(names, TableNames());
}

/// The help as one line, so that a search does not depend on where its lines break.
std::string Unwrapped(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n')
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    return out;
}

// The browser's help gives the browser's defaults and says which options it lacks.
TEST(OptionDocs, EachHostsHelpGivesItsOwnDefaults) {
    const std::string native = Unwrapped(snapfit::HelpText(Host::Native));
    const std::string browser = Unwrapped(snapfit::HelpText(Host::Browser));
    EXPECT_NE(native.find("$XDG_DATA_HOME/snapfit/prefs.json"), std::string::npos);
    EXPECT_EQ(browser.find("$XDG_DATA_HOME"), std::string::npos);
    EXPECT_NE(browser.find("localStorage"), std::string::npos);
    EXPECT_NE(browser.find("(default: snapfit.prefs)"), std::string::npos);
    EXPECT_NE(native.find("(default: 450x800; headless 1080x1920)"), std::string::npos);
    EXPECT_NE(native.find("(default: 9,16)"), std::string::npos);
    EXPECT_EQ(native.find("not in the browser"), std::string::npos);
    const size_t movie = browser.find(" --movie PATH ");
    ASSERT_NE(movie, std::string::npos);
    EXPECT_LT(browser.find("(not in the browser)", movie), browser.find(" --movie-crop ")) << browser;
}

} // namespace
