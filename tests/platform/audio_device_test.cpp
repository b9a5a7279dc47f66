// The sound device's stream, through OpenAL Soft's file-writing backend: the same library and
// code path as a sound card, on a machine without one.
#include "platform/audio/audio_device.h"
#include "testkit/engine/headless.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class AudioDeviceTest : public testkit::Headless {
protected:
    /// OpenAL Soft's file-writing backend for the whole suite: the library reads its settings
    /// once a process, so every test's device writes the same file, in a folder the suite keeps.
    static void SetUpTestSuite() {
        folder =
            std::filesystem::temp_directory_path() / ("snapfit-audio-device-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::string conf = (folder / "alsoft.conf").string();
        std::ofstream(conf) << "[general]\ndrivers=wave\nsample-type=int16\nchannels=mono\n[wave]\nfile="
                            << (folder / "device.wav").string() << "\n";
        setenv("ALSOFT_CONF", conf.c_str(), 1);
    }
    static void TearDownTestSuite() {
        unsetenv("ALSOFT_CONF");
        std::filesystem::remove_all(folder);
    }
    static std::string Written() { return (folder / "device.wav").string(); }

    static inline std::filesystem::path folder;
};

TEST_F(AudioDeviceTest, TheStreamPlaysAndStartsAgainAfterRunningDry) {
    {
        engine::AudioDevice device;
        std::string why;
        ASSERT_TRUE(device.Open(why)) << why;
        // A frame's block of a square wave, at real time's pace, then a stall that lets the
        // stream run dry, then a louder wave: only a stream that starts again plays it.
        auto play = [&device](int16_t level, int frames) {
            std::vector<int16_t> block(engine::Audio::RATE / 60);
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = (i / 20) % 2 ? level : static_cast<int16_t>(-level);
            for (int f = 0; f < frames; ++f) {
                device.Write(block.data(), block.size());
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
            }
        };
        play(3000, 30);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        play(20000, 30);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::ifstream in(Written(), std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    engine::Pcm pcm;
    std::string error;
    ASSERT_TRUE(engine::DecodeWav(bytes, pcm, error)) << error;
    int peak = 0;
    for (int16_t v : pcm.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 12000) << "the sound after the stall never played";
}

// A run far ahead of real time fills the queue: the waiting blocks are dropped for the newest,
// counted by the device and the process, and said once in the log.
TEST_F(AudioDeviceTest, BlocksDroppedForAFullQueueAreCountedAndSaidOnce) {
    engine::AudioDevice device;
    std::string why;
    ASSERT_TRUE(device.Open(why)) << why;
    const engine::AudioLosses before = engine::AudioDevice::ProcessLosses();
    EXPECT_EQ(device.Losses().droppedBlocks, 0u);
    // Sixty frames' blocks at once: the device plays a frame's block in a frame's time.
    const std::vector<int16_t> block(engine::Audio::RATE / 60, 1000);
    for (int f = 0; f < 60; ++f) device.Write(block.data(), block.size());
    const engine::AudioLosses& lost = device.Losses();
    EXPECT_GE(lost.droppedBlocks, 40u) << "all but the last few queued";
    EXPECT_LE(lost.droppedBlocks, 60u);
    EXPECT_EQ(lost.errors, 0u);
    EXPECT_EQ(engine::AudioDevice::ProcessLosses().droppedBlocks - before.droppedBlocks, lost.droppedBlocks);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "sound device: the queue was full"), 1);
}

} // namespace
