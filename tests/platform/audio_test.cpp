/*
 * Checks sound playback, mixing, loading and the mute button without a sound card, by stepping the
 * world in frames of 1/64 s and comparing flags, times and samples with worked values. The plain
 * tests give a source a clip with nothing but a length set, so they check timing alone. The mixer
 * tests load a real tone, mix one frame after each world step and look at what reaches a capturing
 * sink. Sound files are built in memory and go either straight to the decoder or through a
 * temporary asset folder. The mixer and the asset store are reached through Get() and outlive a
 * test, so sinks, mute and mixing time have to be set or put back around each use.
 */
#include "platform/assets/asset_store.h"
#include "platform/assets/template.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/wav_writer.h"
#include "platform/time/time.h"
#include "platform/ui/image.h"
#include "platform/ui/mute_button.h"
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

using namespace engine;

namespace {

// A binary fraction, so clip ends land exactly on frames.
constexpr float AUDIO_DT = 1.0f / 64;

// Fixture for timing tests: its half-second clip lasts 32 frames at pitch 1. Sources made by Make
// get the clip's raw pointer while the fixture holds the owning one, so a test can take the clip
// away by resetting it.
class AudioTest : public testkit::Headless {
protected:
    AudioTest() : clip(std::make_shared<AudioClip>()) { clip->length = 0.5f; }

    // Builds a source that is silent until the test calls Play. The object stays inactive while it
    // is set up, so playOnAwake is already false and clip, loop and pitch are in place when it
    // becomes active.
    AudioSource* Make(bool loop = false, float pitch = 1) {
        GameObject* go = GameObject::Create("speaker");
        go->SetActive(false);
        auto* s = go->AddComponent<AudioSource>();
        s->playOnAwake = false;
        s->SetClip(clip.get());
        s->SetLoop(loop);
        s->SetPitch(pitch);
        go->SetActive(true);
        return s;
    }

    /// Frames until the source stops, up to a limit.
    int FramesPlaying(const AudioSource& s, int limit = 1000) {
        int n = 0;
        // The flag is read before each frame, so a source that is not playing gives 0. The limit
        // ends the count for a source that never stops, which then shows up as a wrong number and
        // not as a hang.
        while (s.IsPlaying() && n < limit) {
            Frames(1, AUDIO_DT);
            ++n;
        }
        return n;
    }

    std::shared_ptr<AudioClip> clip;
};

TEST_F(AudioTest, PlaysForTheClipLengthOverThePitch) {
    struct Row {
        float pitch;
        int frames; // 0.5 s of clip at 64 frames a second
    };
    // Frames are length / pitch * 64: 0.5 / 2 is 0.25 s, or 16 frames, and 0.5 / 0.5 is 1 s, or 64
    // frames.
    for (Row r : {Row{1, 32}, Row{2, 16}, Row{0.5f, 64}}) {
        AudioSource* s = Make(false, r.pitch);
        EXPECT_FALSE(s->IsPlaying());
        s->Play();
        EXPECT_EQ(FramesPlaying(*s), r.frames) << "pitch " << r.pitch;
    }
}

TEST_F(AudioTest, StopEndsAtOnceAndPlayStartsOver) {
    AudioSource* s = Make();
    s->Play();
    Frames(16, AUDIO_DT);
    EXPECT_FLOAT_EQ(s->PlaybackTime(), 0.25f);
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_FLOAT_EQ(s->PlaybackTime(), 0);
    Frames(8, AUDIO_DT);
    s->Play();
    Frames(16, AUDIO_DT);
    s->Play(); // again while playing: from the start
    // A second Play that merely carried on would leave 16 frames; the full 32 show that it went
    // back to the start.
    EXPECT_EQ(FramesPlaying(*s), 32);
}

TEST_F(AudioTest, LoopPlaysOnUntilSwitchedOffThenFinishesItsPass) {
    AudioSource* s = Make(true);
    s->Play();
    Frames(200, AUDIO_DT); // 3.125 s: six passes and a quarter
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_FLOAT_EQ(s->PlaybackTime(), 0.125f);
    // 200 frames are 3.125 s, which is 0.125 s into the seventh pass. Switching the loop off must
    // not cut the sound there: 0.375 s remain, and 0.375 * 64 is 24 frames.
    s->SetLoop(false);
    EXPECT_EQ(FramesPlaying(*s), 24) << "the rest of this pass: 0.375 s";
}

TEST_F(AudioTest, PitchChangeCountsFromNow) {
    AudioSource* s = Make();
    s->Play();
    Frames(16, AUDIO_DT); // a quarter second in at pitch 1
    // Half the clip is left, and at double speed that takes 0.125 s, or 8 frames. Applying the new
    // pitch to the time already gone would put the position at 0.5 s, the clip's end.
    s->SetPitch(2);
    EXPECT_FLOAT_EQ(s->PlaybackTime(), 0.25f) << "what was played stays played";
    EXPECT_EQ(FramesPlaying(*s), 8);
}

TEST_F(AudioTest, NothingPlaysWithoutAClipOrWhileDisabled) {
    AudioSource* s = Make();
    s->SetClip(nullptr);
    s->Play();
    EXPECT_FALSE(s->IsPlaying());

    s->SetClip(clip.get());
    s->Play();
    s->SetEnabled(false);
    EXPECT_FALSE(s->IsPlaying()) << "disabling stops it";
    s->Play();
    EXPECT_FALSE(s->IsPlaying());
    // Play has been called three times by now, but only the call on the disabled source may give
    // this warning; the one without a clip must not add to the count.
    EXPECT_EQ(log.Count(LogLevel::Warning, "cannot play while disabled"), 1);

    clip.reset(); // the clip's asset goes away mid-play
    // Enabled again before Play, so that the missing clip is the one reason left for staying
    // silent.
    s->SetEnabled(true);
    s->Play();
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(AudioTest, LoadedSourcePlaysOnAwakeAndByName) {
    UseTempAssets();
    WriteFile("audio/horn.json", R"({ "type": "AudioClip", "length": 0.25 })");
    WriteFile("scenes/s.json", R"({ "objects": [ { "id": "horn", "name": "Horn",
        "components": [ { "type": "AudioSource", "clip": { "asset": "audio/horn.json" }, "pitch": 0.5 } ] } ] })");
    ASSERT_TRUE(world->LoadScene("scenes/s.json")) << world->LastLoadError();
    auto* s = world->FindObjectOfType<AudioSource>();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->Clip(), nullptr);
    EXPECT_FLOAT_EQ(s->Clip()->length, 0.25f);
    // 0.25 s at pitch 0.5 lasts 0.5 s, or 32 frames. No Play call comes before this, so a count
    // above 0 also proves that the source started by itself.
    EXPECT_EQ(FramesPlaying(*s), 32) << "played on awake, at half speed";

    EXPECT_EQ(s->GetGameObject()->SendMessage("Play"), 1);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(s->GetGameObject()->SendMessage("Stop"), 1);
    EXPECT_FALSE(s->IsPlaying());

    WriteFile("audio/bad.json", R"({ "type": "AudioClip", "length": -1 })");
    LoadContext ctx;
    // A negative length fails the whole asset, and the error has to give both the file and the
    // place inside it.
    EXPECT_EQ(AssetStore::Get().Load("audio/bad.json", ctx), nullptr);
    EXPECT_NE(ctx.error.find("audio/bad.json: at /length: "), std::string::npos) << ctx.error;
}

/// Keeps everything the mixer hands out.
struct Capture final : AudioSink {
    std::vector<int16_t> samples;
    void Write(const int16_t* s, size_t n) override { samples.insert(samples.end(), s, s + n); }
    /// The first and one past the last sample that is not silent; {0, 0} when all are.
    std::pair<size_t, size_t> Sounding() const {
        // Starting from the far ends makes silence fall out by itself: with no sounding sample,
        // first stays at the size and last at 0, so first < last is false. For 0, 0, 5, 0, 7, 0
        // the result is {2, 5}; zeros between sounding samples count as part of the span.
        size_t first = samples.size(), last = 0;
        for (size_t i = 0; i < samples.size(); ++i)
            if (samples[i] != 0) {
                first = std::min(first, i);
                last = i + 1;
            }
        return first < last ? std::pair{first, last} : std::pair<size_t, size_t>{0, 0};
    }
};

/// A 16-bit PCM WAV file's bytes: `channels` interleaved, every sample `value`.
std::string WavBytes(int rate, int channels, size_t frames, int16_t value, int bits = 16) {
    // `bits` changes only the header field; the samples are written as 16 bits whatever it says,
    // which is how a test gets a file that claims another format. 6000 mono frames give 12000 data
    // bytes after a 44-byte header, and 0 frames give a header with an empty data chunk.
    std::string b;
    auto u32 = [&b](uint32_t v) {
        // WAV numbers are little-endian; shifting out the lowest byte first gives that order on
        // any host.
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [&b](uint16_t v) {
        b.push_back(static_cast<char>(v));
        b.push_back(static_cast<char>(v >> 8));
    };
    const uint32_t data = static_cast<uint32_t>(frames * static_cast<size_t>(channels) * 2);
    b += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, plus the data.
    u32(36 + data);
    b += "WAVEfmt ";
    u32(16);
    // Format tag 1 is plain PCM.
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(static_cast<uint16_t>(bits));
    b += "data";
    u32(data);
    for (size_t i = 0; i < frames * static_cast<size_t>(channels); ++i) u16(static_cast<uint16_t>(value));
    return b;
}

/// The mixer in game time: each frame of the world is mixed after its step, as a run does.
class MixerTest : public AudioTest {
protected:
    MixerTest() {
        // The mixer is shared, so its clock is moved to this world's time before the sink is
        // added; sample 0 in the capture then belongs to this test.
        Audio::Get().Reset(Time::Now());
        Audio::Get().AddSink(&out);
    }
    ~MixerTest() override {
        // The sink is a member of this fixture and must be taken off before it is destroyed, or
        // the mixer would keep a pointer to a dead object. Unmuting keeps a test that ended muted
        // from silencing the next.
        Audio::Get().RemoveSink(&out);
        Audio::Get().SetMuted(false);
    }
    // Mixing runs one frame ahead of the world: after each step the sound is complete up to Now +
    // 1/64 s. A Play called between two Mix calls therefore cannot be heard before the next block.
    void Mix(int n) {
        for (int i = 0; i < n; ++i) {
            Frames(1, AUDIO_DT);
            Audio::Get().MixUntil(Time::Now() + AUDIO_DT);
        }
    }
    /// A clip of a constant level from a WAV file: 0.25 s at 24 kHz.
    AudioClip* Tone() {
        UseTempAssets();
        WriteFile("sounds/tone.wav", WavBytes(24000, 1, 6000, 8000));
        LoadContext ctx;
        auto asset = AssetStore::Get().Load("sounds/tone.wav", ctx);
        EXPECT_NE(asset, nullptr) << ctx.error;
        // The fixture keeps the asset alive because sources are handed the raw pointer. If loading
        // fails, the cast gives null and so does the return.
        tone = std::dynamic_pointer_cast<AudioClip>(asset);
        return tone.get();
    }
    // Rounds to the nearest sample, so a product that lands just under a whole number does not
    // lose one.
    static size_t At(double seconds) { return static_cast<size_t>(std::llround(seconds * Audio::RATE)); }

    Capture out;
    std::shared_ptr<AudioClip> tone;
};

TEST_F(MixerTest, TheSoundStartsOnItsFrameAndEndsWhenIsPlayingDoes) {
    // The clip lasts 0.25 s at pitch 1: 16 frames of 1/64 s; the sound and the flag end together.
    struct Row {
        float pitch;
        int frames;
    };
    for (Row r : {Row{1, 16}, Row{2, 8}, Row{0.5f, 32}}) {
        out.samples.clear();
        // Each row begins with an empty capture and a freshly set clock, so its sample positions
        // do not depend on the row before.
        Audio::Get().Reset(Time::Now());
        AudioSource* s = Make(false, r.pitch);
        s->SetClip(Tone());
        Mix(4);
        // Played between frames, where the next frame's sound is already mixed, it starts with
        // the frame after: one frame more than its length.
        s->Play();
        const size_t startSample = out.samples.size();
        int frames = 0;
        while (s->IsPlaying() && frames < 100) {
            Mix(1);
            ++frames;
        }
        // Mixes past the end, so that a sound running longer than its flag would be caught in the
        // capture.
        Mix(4);
        // At pitch 2 the clip takes 0.125 s, or 8 frames, and the wait for the next block makes it
        // 9.
        EXPECT_EQ(frames, r.frames + 1) << "pitch " << r.pitch;
        const auto [first, last] = out.Sounding();
        EXPECT_EQ(first, startSample) << "pitch " << r.pitch;
        EXPECT_NEAR(static_cast<double>(last - first), 0.25 / r.pitch * Audio::RATE, 2)
            << "pitch " << r.pitch;
        // The level is the file's, resampled: 8000 of 32768, under the mixer's headroom.
        EXPECT_NEAR(out.samples[first + 100], 8000 * Audio::MASTER_GAIN, 2);
    }
}

TEST_F(MixerTest, ALoopSoundsUntilStoppedAndVolumeAndMuteScaleIt) {
    AudioSource* s = Make(true);
    s->SetClip(Tone());
    s->SetVolume(0.5f);
    s->Play();
    // The first frame is left out of the silence count below, so a zero there says nothing about
    // the joins between passes, which fall every 16 frames.
    Mix(64); // a second: four passes
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(
        std::count(out.samples.begin() + static_cast<long>(At(AUDIO_DT)), out.samples.end(), int16_t{0}), 0)
        << "no gap between passes";
    // Half volume on a level of 8000 leaves 4000 before the master gain.
    EXPECT_NEAR(out.samples.back(), 4000 * Audio::MASTER_GAIN, 2);
    Audio::Get().SetMuted(true);
    const size_t before = out.samples.size();
    Mix(8);
    EXPECT_TRUE(s->IsPlaying()) << "muted, it plays on unheard";
    EXPECT_TRUE(std::all_of(out.samples.begin() + static_cast<long>(before), out.samples.end(),
                            [](int16_t v) { return v == 0; }));
    Audio::Get().SetMuted(false);
    s->Stop();
    const size_t stopped = out.samples.size();
    Mix(4);
    EXPECT_TRUE(std::all_of(out.samples.begin() + static_cast<long>(stopped), out.samples.end(),
                            [](int16_t v) { return v == 0; }));
}

TEST_F(MixerTest, VoicesAddUpWithoutWrappingAndTheOldestGivesWayPastTheLimit) {
    AudioClip* toneClip = Tone();
    std::vector<AudioSource*> sources;
    // The `<=` makes one source more than there are voices, so exactly one has to give way.
    for (int i = 0; i <= Audio::MAX_VOICES; ++i) {
        AudioSource* s = Make(true);
        s->SetClip(toneClip);
        s->Play();
        sources.push_back(s);
    }
    EXPECT_FALSE(sources.front()->IsPlaying()) << "taken for the newest";
    EXPECT_TRUE(sources.back()->IsPlaying());
    EXPECT_EQ(Audio::Get().ActiveVoices(Time::Now()), Audio::MAX_VOICES);
    Mix(2);
    // 32 voices at 6000 each would wrap a 16-bit sample; the mix holds at the top instead.
    EXPECT_EQ(out.samples.back(), 32767);
}

TEST_F(MixerTest, AWavWrittenIsReadBackSampleForSample) {
    const std::string path = TempDir() + "/out.wav";
    WavWriter wav;
    std::string error;
    ASSERT_TRUE(wav.Open(path, error)) << error;
    // Zero, both signs and both ends of the 16-bit range, where a scaling or sign slip would show.
    const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
    wav.Write(samples.data(), samples.size());
    // Closed before it is read back, so that the reader sees the finished file.
    ASSERT_TRUE(wav.Close(error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    Pcm pcm;
    ASSERT_TRUE(DecodeWav(bytes, pcm, error)) << error;
    EXPECT_EQ(pcm.sampleRate, Audio::RATE);
    EXPECT_EQ(pcm.samples, samples);
    EXPECT_FALSE(wav.Open(TempDir() + "/no/such/folder/out.wav", error));
    EXPECT_NE(error.find("no/such/folder/out.wav"), std::string::npos) << error;
}

TEST_F(AudioTest, TheSpeakerButtonTogglesMuteAndItsIconFollowsWhoeverChangedIt) {
    LoadContext ctx;
    auto on = std::dynamic_pointer_cast<Sprite>(AssetStore::Get().Load("sprites/ui/speaker_on.png", ctx));
    auto off = std::dynamic_pointer_cast<Sprite>(AssetStore::Get().Load("sprites/ui/speaker_off.png", ctx));
    ASSERT_TRUE(on && off) << ctx.error;
    GameObject* go = GameObject::Create("speaker");
    // Wired up while inactive, so the button has its image and both sprites before it first runs.
    go->SetActive(false);
    auto* image = go->AddComponent<Image>();
    auto* button = go->AddComponent<MuteButton>();
    button->icon = image;
    button->soundOn = on.get();
    button->soundOff = off.get();
    go->SetActive(true);
    Audio::Get().SetMuted(false);
    Frames(1);
    EXPECT_EQ(image->GetSprite(), on.get());
    EXPECT_EQ(go->SendMessage("Toggle"), 1);
    EXPECT_TRUE(Audio::Get().Muted());
    // No frame has passed since Toggle, so the button's own change must show at once. A change
    // made elsewhere, as below, is looked for after the next frame.
    EXPECT_EQ(image->GetSprite(), off.get());
    Audio::Get().ToggleMute(); // the M key
    Frames(1);
    EXPECT_EQ(image->GetSprite(), on.get());
}

TEST_F(AudioTest, ASourceOrVibrationOutOfRangeIsABadValue) {
    UseTempAssets();
    const std::pair<std::string, std::string> rows[] = {
        {R"({ "type": "AudioSource", "volume": 1.5 })", "/volume: the volume must be from 0 to 1"},
        {R"({ "type": "AudioSource", "pitch": -1 })", "/pitch: the pitch must be 0 or more"},
        {R"({ "type": "Vibration", "milliseconds": 0 })", "/milliseconds: a vibration lasts 1 to 1000"},
    };
    // One bad value has to refuse the whole scene, and the message must name the field as well as
    // the rule it broke.
    for (const auto& [component, says] : rows) {
        WriteFile("scenes/s.json",
                  R"({ "objects": [ { "id": "a", "components": [ )" + component + " ] } ] }");
        EXPECT_FALSE(world->LoadScene("scenes/s.json")) << component;
        EXPECT_NE(world->LastLoadError().find(says), std::string::npos) << world->LastLoadError();
    }
}

// The sounds loaded in a run add up to ten minutes at most: the one past it is refused.
TEST_F(AudioTest, SoundsPastTheirTotalLengthAreRefused) {
    UseTempAssets();
    // 400000 frames at 1000 Hz last 400 s. Each file alone fits in the 600 s, so the second can be
    // refused only for the sum of 800 s.
    WriteFile("sounds/a.wav", WavBytes(1000, 1, 400000, 1));
    WriteFile("sounds/b.wav", WavBytes(1000, 1, 400000, 1));
    LoadContext first;
    ASSERT_NE(AssetStore::Get().Load("sounds/a.wav", first), nullptr) << first.error;
    LoadContext second;
    EXPECT_EQ(AssetStore::Get().Load("sounds/b.wav", second), nullptr);
    EXPECT_EQ(second.error,
              TempDir() + "/sounds/b.wav: at /: expected the sounds loaded to last at most 600 s in all, but "
                          "this one's 400 s bring them to 800 s");
    // Clearing the store also clears the running total; the same file that was just refused now
    // fits with its 400 s.
    AssetStore::Get().Clear();
    LoadContext afresh;
    EXPECT_NE(AssetStore::Get().Load("sounds/b.wav", afresh), nullptr) << "a new run starts from nothing";
}

TEST_F(AudioTest, ASoundFileThatCannotBeReadFailsNamingTheFile) {
    UseTempAssets();
    struct Row {
        const char* file;
        std::string bytes;
        const char* says;
    };
    std::string cut = WavBytes(24000, 1, 100, 1);
    // Leaves the 44-byte header and 16 bytes of sound, 8 samples, while the header still promises
    // 200 bytes.
    cut.resize(60);
    // A shipped sound with its identification header's rate (after the first page's 28 header
    // bytes, the packet type, "vorbis", the version and the channel count) set to 1 Hz.
    std::ifstream shipped(testkit::SourceDir() + "/assets/sounds/snap.ogg", std::ios::binary);
    std::string slowOgg((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    // Guards the fixed offsets below: 28 + 1 + 6 + 4 + 1 puts the rate at bytes 40 to 43. If the
    // shipped file were laid out otherwise, the test stops here and does not patch the wrong
    // bytes.
    ASSERT_GT(slowOgg.size(), 44u);
    ASSERT_EQ(slowOgg.substr(29, 6), "vorbis");
    // The length is given because the text holds zero bytes; without it the string would end after
    // the first byte. The four bytes are 1 in little-endian order.
    slowOgg.replace(40, 4, std::string("\x01\0\0\0", 4));
    // The last row is a single frame over the limit: 600001 frames at 1000 Hz are 600.001 s, which
    // the message rounds to 600.
    const Row rows[] = {
        {"sounds/noise.ogg", "OggS but not really a Vorbis stream", "cannot be decoded as Ogg Vorbis"},
        {"sounds/text.wav", "hello", "is not a RIFF WAVE file"},
        {"sounds/eight.wav", WavBytes(24000, 1, 100, 1, 8), "is not 16-bit PCM"},
        {"sounds/cut.wav", cut, "cut short"},
        {"sounds/empty.wav", WavBytes(24000, 1, 0, 0), "holds no sound"},
        // At 1 Hz a click would sound for minutes; both decoders refuse it in the same words.
        {"sounds/slow.wav", WavBytes(1, 1, 100, 1),
         "is not at a usable rate (1 Hz, expected 1000 to 192000 Hz)"},
        {"sounds/slow.ogg", slowOgg, "is not at a usable rate (1 Hz, expected 1000 to 192000 Hz)"},
        {"sounds/fast.wav", WavBytes(400000, 1, 100, 1), "is not at a usable rate (400000 Hz"},
        {"sounds/long.wav", WavBytes(1000, 1, 600001, 1), "would play for 600 s, more than the 600 s"},
    };
    for (const Row& r : rows) {
        WriteFile(r.file, r.bytes);
        // A fresh context for each row, so an error left by an earlier file cannot satisfy the
        // checks.
        LoadContext ctx;
        EXPECT_EQ(AssetStore::Get().Load(r.file, ctx), nullptr) << r.file;
        EXPECT_NE(ctx.error.find(r.file), std::string::npos) << ctx.error;
        EXPECT_NE(ctx.error.find(r.says), std::string::npos) << ctx.error;
    }
    // A scene naming a sound that is not there fails at the reference, like any asset.
    WriteFile("scenes/s.json", R"({ "objects": [ { "id": "a", "components": [
        { "type": "AudioSource", "clip": { "asset": "sounds/gone.ogg" } } ] } ] })");
    EXPECT_FALSE(world->LoadScene("scenes/s.json"));
    EXPECT_NE(world->LastLoadError().find("\"sounds/gone.ogg\" does not exist"), std::string::npos)
        << world->LastLoadError();
}

TEST_F(AudioTest, AStereoWavIsMixedDownAndTheGameSoundsAreShortAndUnclipped) {
    std::string error;
    const std::string stereo = WavBytes(22050, 2, 2205, 1000);
    Pcm pcm;
    ASSERT_TRUE(DecodeWav(std::vector<unsigned char>(stereo.begin(), stereo.end()), pcm, error)) << error;
    EXPECT_EQ(pcm.sampleRate, 22050);
    // Both channels hold 1000, so their average is 1000, where a plain sum would give 2000. One
    // sample is left for each of the 2205 frames, at the file's own rate.
    EXPECT_EQ(pcm.samples, std::vector<int16_t>(2205, 1000));

    // Every sound the game ships decodes, lasts under two seconds, stays below full scale and
    // is about as loud as the others (RMS over its sounding part within 9 dB of -16 dBFS).
    const std::filesystem::path dir = testkit::SourceDir() + "/assets/sounds";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        ++files;
        AudioClip sound;
        ASSERT_TRUE(sound.LoadFile(entry.path().string(), error)) << entry.path() << ": " << error;
        const auto& s = sound.pcm->samples;
        EXPECT_GT(sound.length, 0.05f) << entry.path();
        EXPECT_LT(sound.length, 2.0f) << entry.path();
        int peak = 0;
        for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_LT(peak, 32000) << entry.path() << " clips";
        double sum = 0;
        size_t n = 0;
        for (int16_t v : s)
            if (std::abs(static_cast<int>(v)) * 20 >= peak) {
                sum += static_cast<double>(v) * v;
                ++n;
            }
        // Mean square against full scale, in decibels: an RMS of about 5193 gives -16, and the 9
        // dB either way allow roughly 1843 to 14640. A file of pure silence gives minus infinity
        // and fails.
        const double db = 10 * std::log10(sum / static_cast<double>(n) / (32768.0 * 32768.0));
        EXPECT_NEAR(db, -16, 9) << entry.path();
    }
    // Without this, an empty folder would pass, since the loop would check nothing.
    EXPECT_GE(files, 10);
}

} // namespace
