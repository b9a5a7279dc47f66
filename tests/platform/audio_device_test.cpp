// The sound device's stream, through OpenAL Soft's file-writing backend: the same library and
// code path as a sound card, on a machine without one.
#include "platform/audio/audio_device.h"
#include "testkit/engine/headless.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

class AudioDeviceTest : public testkit::Headless {};

TEST_F(AudioDeviceTest, TheStreamPlaysAndStartsAgainAfterRunningDry) {
    const std::string out = TempDir() + "/device.wav";
    const std::string conf =
        WriteFile("alsoft.conf",
                  "[general]\ndrivers=wave\nsample-type=int16\nchannels=mono\n[wave]\nfile=" + out + "\n");
    setenv("ALSOFT_CONF", conf.c_str(), 1);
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
    unsetenv("ALSOFT_CONF");
    std::ifstream in(out, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    engine::Pcm pcm;
    std::string error;
    ASSERT_TRUE(engine::DecodeWav(bytes, pcm, error)) << error;
    int peak = 0;
    for (int16_t v : pcm.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 12000) << "the sound after the stall never played";
}

} // namespace
