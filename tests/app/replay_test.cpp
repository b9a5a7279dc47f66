/*
 * Checks the text form of recorded input: touches, keys, typed text and mouse events written as
 * one JSON object per line, with an optional header line first. The line tests send values through
 * a format function and back through its parser, then give the parsers bad lines and look for a
 * fragment of the returned error, where an empty string means success. The file tests write small
 * files at the fixture's path and read them whole with ReadTouchFile, which adds what a single
 * line can't show: line numbers, frame order and the header. They overwrite or append to that one
 * path as they go, so the order of their steps matters.
 */
#include "app/options.h"
#include "app/touch_feed.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using snapfit::TouchLine;

namespace {

TEST(TouchLines, AFormattedLineReadsBackAsTheSameTouch) {
    using P = engine::TouchPhase;
    // 1/3 and -0.1 have no exact binary or short decimal form, so these rows fail if the formatter
    // prints too few digits to restore the same float. Finger 31 is the highest index accepted;
    // the bad-line table below has 32 refused.
    for (TouchLine t :
         {TouchLine{0, 0, P::Down, 540.5f, 1060.25f}, TouchLine{123456, 3, P::Move, 1.0f / 3, -0.1f},
          TouchLine{7, 31, P::Up, 1e6f, 0}, TouchLine{8, 0, P::Hover, 20, 30}}) {
        const std::string line = snapfit::FormatTouchLine(t);
        // Declared inside the loop so that a field the parser forgot to set can't keep the right
        // value from an earlier row.
        TouchLine back;
        ASSERT_EQ(snapfit::ParseTouchLine(line, back), "") << line;
        EXPECT_EQ(back, t) << line;
    }
    // The exact text matters as well as the round trip: the keys have a fixed order, and whole
    // coordinates keep a ".0", so 540 is written as 540.0.
    EXPECT_EQ(snapfit::FormatTouchLine({12, 0, P::Down, 540, 300}),
              R"({"frame":12,"finger":0,"phase":"down","x":540.0,"y":300.0})");
}

TEST(TouchLines, ABadLineSaysWhatIsWrong) {
    // The last frame a run can reach is taken; the next is a row below.
    TouchLine last;
    ASSERT_EQ(snapfit::ParseTouchLine(R"({"frame":1099511627775,"finger":0,"phase":"up","x":1,"y":2})", last),
              "");
    // Frames count from 0, so a run of MAX_FRAMES = 1099511627776 frames ends at frame
    // 1099511627775. Raising the limit means changing this literal and the ones in the tables
    // below.
    EXPECT_EQ(last.frame, snapfit::Options::MAX_FRAMES - 1);

    struct Row {
        const char* line;
        // A fragment the error must contain, not the whole message, so wording outside it can
        // change without touching the table.
        const char* mentions;
    };
    // Each row breaks one rule and leaves the rest of the line valid, so the error can come only
    // from that rule. The largest unsigned 64-bit frame, 18446744073709551615, must be echoed as
    // written; pushed through a signed type it would typically show up as -1.
    const Row rows[] = {
        {R"({"frame":1,"finger":0,"phase":"down","x":1)", "not JSON"},
        {R"([1, 2])", "a JSON object"},
        {R"({"finger":0,"phase":"down","x":1,"y":2})", "missing \"frame\""},
        {R"({"frame":-1,"finger":0,"phase":"down","x":1,"y":2})", "\"frame\" must be a whole number"},
        {R"({"frame":1.5,"finger":0,"phase":"down","x":1,"y":2})", "\"frame\""},
        // Past the last frame the longest run plays: no run could ever reach it.
        {R"({"frame":1099511627776,"finger":0,"phase":"down","x":1,"y":2})",
         "\"frame\" must be a whole number from 0 to 1099511627775, got 1099511627776"},
        {R"({"frame":18446744073709551615,"finger":0,"phase":"down","x":1,"y":2})",
         "got 18446744073709551615"},
        {R"({"frame":1,"finger":32,"phase":"down","x":1,"y":2})", "\"finger\""},
        {R"({"frame":1,"finger":0,"phase":"press","x":1,"y":2})", "\"phase\" must be"},
        {R"({"frame":1,"finger":0,"phase":"up","x":"left","y":2})", "\"x\" must be a number"},
        {R"({"frame":1,"finger":0,"phase":"up","x":1})", "missing \"y\""},
        {R"({"frame":1,"finger":0,"phase":"up","x":1,"y":2,"z":3})", "unknown key \"z\""},
    };
    for (const Row& row : rows) {
        // Filled with values that no row contains, so that even a partly stored line shows. In the
        // "z" row, for example, every known field is valid and the parser could have stored them
        // all before meeting the extra key.
        TouchLine t{9, 9, engine::TouchPhase::Move, 9, 9};
        const std::string error = snapfit::ParseTouchLine(row.line, t);
        EXPECT_NE(error.find(row.mentions), std::string::npos) << row.line << " -> " << error;
        EXPECT_EQ(t, (TouchLine{9, 9, engine::TouchPhase::Move, 9, 9})) << "left alone";
    }
}

TEST(InputLines, AFormattedLineReadsBackAsTheSameEvent) {
    using engine::InputEvent;
    using engine::Key;
    using engine::KeyMods;
    using engine::MouseButton;
    struct Row {
        snapfit::InputLine input;
        // The exact text expected, or null where only the round trip is checked.
        const char* line;
    };
    // The typed text holds the two bytes of a UTF-8 é, which must come out as they are and not as
    // a JSON escape. Its expected line is an ordinary string because a raw one would keep \xc3 as
    // four characters. The mouse move has no expected text: the digits printed for 1/3 are left to
    // the formatter as long as they read back to the same float.
    const Row rows[] = {
        {{3, InputEvent::KeyDown(Key::Z, KeyMods::Ctrl | KeyMods::Shift)},
         R"({"frame":3,"key":"z","mods":"ctrl+shift","down":true})"},
        // With no modifier held the line leaves "mods" out.
        {{4, InputEvent::KeyUp(Key::PageDown)}, R"({"frame":4,"key":"pagedown","down":false})"},
        {{5, InputEvent::Typed("-1.5\xc3\xa9")}, "{\"frame\":5,\"text\":\"-1.5\xc3\xa9\"}"},
        {{6, InputEvent::Wheel({0, -1.25f}, {10, 20.5f})},
         R"({"frame":6,"wheel":[0.0,-1.25],"x":10.0,"y":20.5})"},
        {{7, InputEvent::ButtonDown(MouseButton::Middle, {1, 2})},
         R"({"frame":7,"button":"middle","down":true,"x":1.0,"y":2.0})"},
        {{8, InputEvent::ButtonUp(MouseButton::Left, {1, 2})},
         R"({"frame":8,"button":"left","down":false,"x":1.0,"y":2.0})"},
        {{9, InputEvent::MouseMove({1.0f / 3, -7})}, nullptr},
    };
    for (const Row& row : rows) {
        const std::string line = snapfit::FormatInputLine(row.input);
        if (row.line) {
            EXPECT_EQ(line, row.line);
        }
        snapfit::InputLine back;
        // Stops at the first line that doesn't parse, since comparing the event after a failure
        // would say nothing more.
        ASSERT_EQ(snapfit::ParseInputLine(line, back), "") << line;
        EXPECT_EQ(back, row.input) << line;
    }
}

TEST(InputLines, ABadLineSaysWhatIsWrong) {
    struct Row {
        const char* line;
        const char* mentions;
    };
    const Row rows[] = {
        {R"({"frame":1,"key":"a","down":true)", "not JSON"},
        {R"({"frame":1,"x":1,"y":2})", R"(expected a touch ("finger") or an input ("key", "text")"},
        {R"({"frame":1,"key":"a","text":"a","down":true})", R"("key" and "text" cannot share a line)"},
        {R"({"key":"a","down":true})", "missing \"frame\""},
        {R"({"frame":1099511627776,"mouse":"move","x":1,"y":2})",
         "\"frame\" must be a whole number from 0 to"},
        {R"({"frame":1,"key":"A","down":true})", "\"key\" must be a key's name (\"a\", \"0\", \"f1\""},
        {R"({"frame":1,"key":"none","down":true})", "\"key\" must be a key's name"},
        {R"({"frame":1,"key":65,"down":true})", "\"key\" must be a key's name"},
        {R"({"frame":1,"key":"a"})", "missing \"down\""},
        {R"({"frame":1,"key":"a","down":1})", "\"down\" must be true or false, got 1"},
        {R"({"frame":1,"key":"a","mods":"ctrl+meta","down":true})",
         "\"mods\" must be \"ctrl\", \"shift\" or"},
        {R"({"frame":1,"key":"a","mods":["ctrl"],"down":true})", "\"mods\" must be"},
        {R"({"frame":1,"key":"a","down":true,"x":1})", "unknown key \"x\""},
        {R"({"frame":1,"text":""})", "\"text\" must be typed text, 1 to 256 bytes"},
        {R"({"frame":1,"text":"a\u0007"})", "with no control characters, got \"a\\x07\""},
        {R"({"frame":1,"text":7})", "\"text\" must be typed text"},
        {R"({"frame":1,"wheel":[0,1],"x":1})", "missing \"y\""},
        {R"({"frame":1,"wheel":[0],"x":1,"y":2})",
         "\"wheel\" must be [dx, dy] in notches, each from -10000 to 10000"},
        {R"({"frame":1,"wheel":[0,10001],"x":1,"y":2})", "got [0,10001]"},
        {R"({"frame":1,"wheel":{"dy":1},"x":1,"y":2})", "\"wheel\" must be [dx, dy]"},
        {R"({"frame":1,"button":"back","down":true,"x":1,"y":2})",
         "\"button\" must be \"left\", \"right\" or \"middle\", got \"back\""},
        {R"({"frame":1,"button":"left","down":true,"x":"a","y":2})", "\"x\" must be a number of pixels"},
        {R"({"frame":1,"mouse":"leave","x":1,"y":2})", "\"mouse\" must be \"move\", got \"leave\""},
        {R"({"frame":1,"mouse":"move","x":1,"y":2,"down":true})", "unknown key \"down\""},
    };
    for (const Row& row : rows) {
        // A typed event with its own text serves as the mark: a parser that stored the frame or
        // the event before finding the fault would make the comparison below fail.
        const snapfit::InputLine untouched{9, engine::InputEvent::Typed("untouched")};
        snapfit::InputLine in = untouched;
        const std::string error = snapfit::ParseInputLine(row.line, in);
        EXPECT_NE(error.find(row.mentions), std::string::npos) << row.line << " -> " << error;
        EXPECT_EQ(in, untouched) << "left alone";
    }
}

// Gives each file test a path in the temporary folder and removes the file afterwards. The process
// id keeps test processes running at the same time from writing to each other's file. The
// destructor also runs when an ASSERT leaves the test early, and removing a file that was never
// made is no error.
class TouchFile : public ::testing::Test {
protected:
    std::string path = (std::filesystem::temp_directory_path() /
                        ("snapfit-touches-" + std::to_string(::getpid()) + ".jsonl"))
                           .string();
    ~TouchFile() override { std::filesystem::remove(path); }
};

TEST_F(TouchFile, ReadsLinesInOrderAndNamesTheBadOne) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read. A named stream still open here could leave the text in its buffer. The
    // line ends are separate ordinary strings because a raw string would keep \n as two
    // characters.
    std::ofstream(path) << R"({"frame":1,"finger":0,"phase":"down","x":1,"y":2})"
                           "\n\n"
                        << R"({"frame":1,"finger":0,"phase":"move","x":3,"y":4})"
                           "\n";
    auto good = snapfit::ReadTouchFile(path);
    ASSERT_EQ(good.error, "");
    // Two touches on frame 1 are fine: frames may repeat, they just can't go back. The blank line
    // yields no touch.
    ASSERT_EQ(good.touches.size(), 2u);
    EXPECT_EQ(good.touches[1].x, 3);

    // A frame that goes back, on the third line (the blank one counts).
    std::ofstream(path, std::ios::app) << R"({"frame":0,"finger":0,"phase":"up","x":3,"y":4})"
                                          "\n";
    auto bad = snapfit::ReadTouchFile(path);
    EXPECT_EQ(bad.error, "replay file '" + path + "' line 4: frame 0 comes after frame 1");
    // One bad line discards the whole file, including the two touches that read well before it.
    EXPECT_TRUE(bad.touches.empty());

    EXPECT_EQ(snapfit::ReadTouchFile(path + ".none").error,
              "cannot read the replay file '" + path + ".none': No such file or directory");
    // A folder opens, but reads as nothing.
    const std::string folder = path + ".d";
    std::filesystem::create_directory(folder);
    EXPECT_EQ(snapfit::ReadTouchFile(folder).error,
              "cannot read the replay file '" + folder + "': Is a directory");
    // The fixture removes only its own path, so the folder has to go here.
    std::filesystem::remove(folder);
}

TEST_F(TouchFile, ARecordingsHeaderReadsBackAndABadOneSaysWhatIsWrong) {
    // 160.5 is exact in a float, so the header's text can be compared literally.
    const snapfit::RecordHeader made{"0.1.0", 450, 800, 160.5f, 3, 42};
    EXPECT_EQ(snapfit::FormatRecordHeader(made),
              R"({"snapfit":"0.1.0","screen":[450,800],"dpi":160.5,"level":3,"seed":42})");
    std::ofstream(path) << snapfit::FormatRecordHeader(made) << "\n"
                        << R"({"frame":1,"finger":0,"phase":"down","x":1,"y":2})"
                           "\n";
    auto read = snapfit::ReadTouchFile(path);
    ASSERT_EQ(read.error, "");
    ASSERT_TRUE(read.header);
    EXPECT_EQ(*read.header, made);
    // The header isn't counted among the touches, and the event after it is still read.
    EXPECT_EQ(read.touches.size(), 1u);
    EXPECT_FALSE(snapfit::ReadTouchFile(path + ".none").header);

    struct Row {
        const char* line;
        const char* mentions;
    };
    const Row rows[] = {
        {R"({"snapfit":1,"screen":[1,1],"dpi":1,"level":0,"seed":0})",
         "\"snapfit\" must be the program's version"},
        {R"({"snapfit":"1","screen":[0,1],"dpi":1,"level":0,"seed":0})",
         "\"screen\" must be [width, height]"},
        {R"({"snapfit":"1","screen":[1,1],"dpi":0,"level":0,"seed":0})", "\"dpi\" must be a number above 0"},
        {R"({"snapfit":"1","screen":[1,1],"dpi":1,"level":-1,"seed":0})", "\"level\" must be a whole number"},
        {R"({"snapfit":"1","screen":[1,1],"dpi":1,"level":0})", "\"seed\" must be a whole number"},
        {R"({"snapfit":"1","screen":[1,1],"dpi":1,"level":0,"seed":0,"x":1})", "unknown header key \"x\""},
    };
    for (const Row& row : rows) {
        std::ofstream(path) << row.line << "\n";
        const std::string error = snapfit::ReadTouchFile(path).error;
        EXPECT_NE(error.find("line 1: "), std::string::npos) << error;
        EXPECT_NE(error.find(row.mentions), std::string::npos) << error;
    }
}

TEST_F(TouchFile, TouchAndInputLinesMixInOneFileWhoseFramesNeverGoBack) {
    std::ofstream(path) << R"({"snapfit":"0.1.0","screen":[450,800],"dpi":160.5,"level":3,"seed":42})"
                           "\n"
                        << R"({"frame":1,"key":"a","down":true})"
                           "\n"
                        << R"({"frame":1,"finger":0,"phase":"down","x":1,"y":2})"
                           "\n"
                        << R"({"frame":2,"text":"a"})"
                           "\n";
    // Touches and inputs come back in two separate lists, each entry with its own frame. The four
    // lines give one header, one touch and two inputs.
    auto good = snapfit::ReadTouchFile(path);
    ASSERT_EQ(good.error, "");
    EXPECT_TRUE(good.header);
    ASSERT_EQ(good.touches.size(), 1u);
    ASSERT_EQ(good.inputs.size(), 2u);
    EXPECT_EQ(good.inputs[0], (snapfit::InputLine{1, engine::InputEvent::KeyDown(engine::Key::A)}));
    EXPECT_EQ(good.inputs[1].event.text, "a");

    // A touch after an input line of a later frame goes back as much as one after a touch.
    std::ofstream(path, std::ios::app) << R"({"frame":1,"finger":0,"phase":"up","x":1,"y":2})"
                                          "\n";
    auto bad = snapfit::ReadTouchFile(path);
    EXPECT_EQ(bad.error, "replay file '" + path + "' line 5: frame 1 comes after frame 2");
    EXPECT_TRUE(bad.touches.empty());
    EXPECT_TRUE(bad.inputs.empty());

    // A header after the first event is no header; a line of no kind says what it lacks.
    std::ofstream(path) << R"({"frame":1,"key":"a","down":true})"
                           "\n"
                        << R"({"snapfit":"0.1.0","screen":[450,800],"dpi":160.5,"level":3,"seed":42})"
                           "\n";
    EXPECT_NE(snapfit::ReadTouchFile(path).error.find("line 2: unknown key \"dpi\""), std::string::npos);
    std::ofstream(path) << R"({"frame":1,"x":1,"y":2})"
                           "\n";
    EXPECT_NE(
        snapfit::ReadTouchFile(path).error.find(R"(line 1: expected a touch ("finger") or an input ("key")"),
        std::string::npos);
}

} // namespace
