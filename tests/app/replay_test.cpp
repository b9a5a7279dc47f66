#include "app/touch_feed.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using snapfit::TouchLine;

namespace {

TEST(TouchLines, AFormattedLineReadsBackAsTheSameTouch) {
    using P = engine::TouchPhase;
    for (TouchLine t :
         {TouchLine{0, 0, P::Down, 540.5f, 1060.25f}, TouchLine{123456, 3, P::Move, 1.0f / 3, -0.1f},
          TouchLine{7, 31, P::Up, 1e6f, 0}, TouchLine{8, 0, P::Hover, 20, 30}}) {
        const std::string line = snapfit::FormatTouchLine(t);
        TouchLine back;
        ASSERT_EQ(snapfit::ParseTouchLine(line, back), "") << line;
        EXPECT_EQ(back, t) << line;
    }
    EXPECT_EQ(snapfit::FormatTouchLine({12, 0, P::Down, 540, 300}),
              R"({"frame":12,"finger":0,"phase":"down","x":540.0,"y":300.0})");
}

TEST(TouchLines, ABadLineSaysWhatIsWrong) {
    struct Row {
        const char* line;
        const char* mentions;
    };
    const Row rows[] = {
        {R"({"frame":1,"finger":0,"phase":"down","x":1)", "not JSON"},
        {R"([1, 2])", "a JSON object"},
        {R"({"finger":0,"phase":"down","x":1,"y":2})", "missing \"frame\""},
        {R"({"frame":-1,"finger":0,"phase":"down","x":1,"y":2})", "\"frame\" must be a whole number"},
        {R"({"frame":1.5,"finger":0,"phase":"down","x":1,"y":2})", "\"frame\""},
        {R"({"frame":1,"finger":32,"phase":"down","x":1,"y":2})", "\"finger\""},
        {R"({"frame":1,"finger":0,"phase":"press","x":1,"y":2})", "\"phase\" must be"},
        {R"({"frame":1,"finger":0,"phase":"up","x":"left","y":2})", "\"x\" must be a number"},
        {R"({"frame":1,"finger":0,"phase":"up","x":1})", "missing \"y\""},
        {R"({"frame":1,"finger":0,"phase":"up","x":1,"y":2,"z":3})", "unknown key \"z\""},
    };
    for (const Row& row : rows) {
        TouchLine t{9, 9, engine::TouchPhase::Move, 9, 9};
        const std::string error = snapfit::ParseTouchLine(row.line, t);
        EXPECT_NE(error.find(row.mentions), std::string::npos) << row.line << " -> " << error;
        EXPECT_EQ(t, (TouchLine{9, 9, engine::TouchPhase::Move, 9, 9})) << "left alone";
    }
}

class TouchFile : public ::testing::Test {
protected:
    std::string path = (std::filesystem::temp_directory_path() /
                        ("snapfit-touches-" + std::to_string(::getpid()) + ".jsonl"))
                           .string();
    ~TouchFile() override { std::filesystem::remove(path); }
};

TEST_F(TouchFile, ReadsLinesInOrderAndNamesTheBadOne) {
    std::ofstream(path) << R"({"frame":1,"finger":0,"phase":"down","x":1,"y":2})"
                           "\n\n"
                        << R"({"frame":1,"finger":0,"phase":"move","x":3,"y":4})"
                           "\n";
    auto good = snapfit::ReadTouchFile(path);
    ASSERT_EQ(good.error, "");
    ASSERT_EQ(good.touches.size(), 2u);
    EXPECT_EQ(good.touches[1].x, 3);

    // A frame that goes back, on the third line (the blank one counts).
    std::ofstream(path, std::ios::app) << R"({"frame":0,"finger":0,"phase":"up","x":3,"y":4})"
                                          "\n";
    auto bad = snapfit::ReadTouchFile(path);
    EXPECT_EQ(bad.error, "replay file '" + path + "' line 4: frame 0 comes after frame 1");
    EXPECT_TRUE(bad.touches.empty());

    EXPECT_EQ(snapfit::ReadTouchFile(path + ".none").error,
              "cannot read the replay file '" + path + ".none'");
}

} // namespace
