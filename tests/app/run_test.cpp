// A run driven a frame at a time, as the browser's frame callback drives it.
#include "app/run.h"
#include "game/ui/hand_controller.h"
#include "testkit/engine/headless.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

namespace {

// Every test gets its own scratch directory, named from the process id and the test name, so
// neither parallel processes nor tests in one process share a prefs file. The fixture only fills
// in the options; each test sets its level and builds its own Run from them.
class SteppedRun : public ::testing::Test {
protected:
    SteppedRun() {
        dir = std::filesystem::temp_directory_path() /
              ("snapfit-run-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        options.headless = true;
        options.assetsDir = testkit::SourceDir() + "/assets";
        options.prefsPath = (dir / "prefs.json").string();
    }
    ~SteppedRun() override { std::filesystem::remove_all(dir); }

    // Reads the file back from disk, so it shows a run's save only once that run has ended. A file
    // that is missing reads as an empty string, the result stays null, and the comparison in the
    // test fails.
    engine::Json Prefs() const {
        std::ifstream in(options.prefsPath);
        std::stringstream s;
        s << in.rdbuf();
        engine::Json doc; // null when the file is not JSON
        std::string error;
        static_cast<void>(engine::ParseJson(s.str(), doc, error));
        return doc;
    }

    std::filesystem::path dir;
    snapfit::Options options;
    testkit::LogCapture log; // the game's log lines stay out of the output
};

TEST_F(SteppedRun, AQuitAskedForBetweenFramesEndsTheRunInOrderAndSaves) {
    options.level = 2;
    snapfit::Run run(options);
    ASSERT_TRUE(run.Start());
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(run.Step()) << "frame " << i;
    // The request is static and names no run. It takes effect at the next Step, which returns
    // false instead of playing a frame.
    snapfit::Run::RequestQuit();
    EXPECT_FALSE(run.Step());
    EXPECT_FALSE(run.Step()) << "an ended run stays ended";
    EXPECT_EQ(run.Finish(), 0);
    // The whole document is compared, so an extra key would fail the test as well as a wrong
    // level.
    EXPECT_EQ(Prefs(), engine::Json({{"g_l", 2}}));
}

TEST_F(SteppedRun, AnAutoplayQuitBeforeItsWinIsAFailureNamingTheQuit) {
    options.level = 0;
    options.autoplay = 1;
    snapfit::Run run(options);
    ASSERT_TRUE(run.Start());
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(run.Step());
    snapfit::Run::RequestQuit();
    EXPECT_FALSE(run.Step());
    ::testing::internal::CaptureStderr();
    // Ten steps returned true, and the eleventh, which met the quit, is not counted, so the
    // message says 10 frames.
    EXPECT_EQ(run.Finish(), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "snapfit: autoplay: quit by a signal after 10 frames with 0 of 1 levels won\n");
}

TEST_F(SteppedRun, ARunDroppedWithoutFinishStillQuitsAndSaves) {
    options.level = 1;
    {
        // The inner block ends the run through its destructor alone; the prefs are read only after
        // that.
        snapfit::Run run(options);
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(run.Step());
    }
    EXPECT_EQ(Prefs(), engine::Json({{"g_l", 1}}));
}

// The hand overlay's settings are the process's: a capture run sets them for itself and leaves
// the next run in the same process what it found.
TEST_F(SteppedRun, ACaptureRunsHandSettingsEndWithIt) {
    const HandController::Settings before = HandController::CurrentSettings();
    options.hand = true;
    // The option counts looks from 1 while HandTypeIndex counts from 0, so 2 here is expected as
    // index 1 below.
    options.handType = 2;
    options.handOffsetX = 12;
    options.frameWidth = 3;
    {
        snapfit::Run run(options);
        ASSERT_TRUE(run.Start());
        // Start alone has to apply these settings, before any frame. The look is checked after a
        // Step, because the scene's overlay takes it up.
        EXPECT_TRUE(HandController::isShowHand);
        EXPECT_EQ(HandController::handOffset.x, 12.0f);
        EXPECT_EQ(HandController::frameSize.x, 3);
        ASSERT_TRUE(run.Step());
        EXPECT_EQ(HandController::HandTypeIndex(), 1) << "the scene's overlay took the second look";
        EXPECT_EQ(run.Finish(), 0);
    }
    // Taken after both Finish and the destructor, so the test holds whichever of them puts the
    // settings back.
    const HandController::Settings after = HandController::CurrentSettings();
    EXPECT_EQ(after.isShowHand, before.isShowHand);
    EXPECT_EQ(after.handOffset, before.handOffset);
    EXPECT_EQ(after.frameSize, before.frameSize);
    EXPECT_EQ(after.handType, before.handType);
}

} // namespace
