/*
 * Checks how ParseOptions turns a list of argument words into either filled-in options or an error
 * text. The tests of good input assert that the error is empty and then read the fields. The tests
 * of bad input run a table of argument lists through one loop and look for a fragment of the
 * message. The tests share no state, so they can run in any order.
 */
#include "app/options.h"

#include <gtest/gtest.h>

using snapfit::ParseOptions;

namespace {

// Gives each value as a word of its own after the option's name, while --headless is a flag and
// takes none.
TEST(Options, ReadsEveryOption) {
    auto r = ParseOptions({"--headless", "--frames", "3", "--prefs", "p.json", "--assets", "a", "--size",
                           "2048x1536", "--dpi", "264", "--seed", "7", "--log-file", "l.txt"});
    // ASSERT rather than EXPECT: after a failed parse the field checks below would only bury the
    // real message under follow-on failures.
    ASSERT_EQ(r.error, "");
    const auto& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 3);
    EXPECT_EQ(o.prefsPath, "p.json");
    EXPECT_EQ(o.assetsDir, "a");
    // The one word "2048x1536" fills two fields, split at the x.
    EXPECT_EQ(o.width, 2048);
    EXPECT_EQ(o.height, 1536);
    EXPECT_EQ(o.dpi, 264.0f);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.logFile, "l.txt");
    EXPECT_FALSE(o.fullscreen);
    // Needs a parse of its own, because --fullscreen next to --headless is refused, as the table
    // of bad input shows.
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
    // The quotes belong to the fragment. For --dpi 0, looking for '0' with its quotes finds only
    // the echoed value, while a bare 0 would also match inside the stated limit of 10000. A
    // missing value and an empty one get different messages: a final "--trace" needs a value, but
    // "--trace=" has one that is empty and so needs a file name.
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
        {{"--levle=2"}, "unknown option '--levle'"},
    };
    for (const Row& row : rows) {
        auto r = ParseOptions(row.args);
        // No fragment is empty, so a row that parses without an error fails here too. The full
        // message is printed on failure, because the row itself is not named.
        EXPECT_NE(r.error.find(row.mentions), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line";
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

} // namespace
