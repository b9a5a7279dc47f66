#include "platform/assets/asset_store.h"
#include "platform/audio/audio_source.h"
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <memory>

using namespace engine;

namespace {

// A binary fraction, so clip ends land exactly on frames.
constexpr float DT = 1.0f / 64;

class AudioTest : public testkit::Headless {
protected:
    AudioTest() : clip(std::make_shared<AudioClip>()) { clip->length = 0.5f; }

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
        while (s.IsPlaying() && n < limit) {
            Frames(1, DT);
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
    Frames(16, DT);
    EXPECT_FLOAT_EQ(s->PlaybackTime(), 0.25f);
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_FLOAT_EQ(s->PlaybackTime(), 0);
    Frames(8, DT);
    s->Play();
    Frames(16, DT);
    s->Play(); // again while playing: from the start
    EXPECT_EQ(FramesPlaying(*s), 32);
}

TEST_F(AudioTest, LoopPlaysOnUntilSwitchedOffThenFinishesItsPass) {
    AudioSource* s = Make(true);
    s->Play();
    Frames(200, DT); // 3.125 s: six passes and a quarter
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_FLOAT_EQ(s->PlaybackTime(), 0.125f);
    s->SetLoop(false);
    EXPECT_EQ(FramesPlaying(*s), 24) << "the rest of this pass: 0.375 s";
}

TEST_F(AudioTest, PitchChangeCountsFromNow) {
    AudioSource* s = Make();
    s->Play();
    Frames(16, DT); // a quarter second in at pitch 1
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
    EXPECT_EQ(log.Count(LogLevel::Warning, "cannot play while disabled"), 1);

    clip.reset(); // the clip's asset goes away mid-play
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
    EXPECT_EQ(FramesPlaying(*s), 32) << "played on awake, at half speed";

    EXPECT_EQ(s->GetGameObject()->SendMessage("Play"), 1);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(s->GetGameObject()->SendMessage("Stop"), 1);
    EXPECT_FALSE(s->IsPlaying());

    WriteFile("audio/bad.json", R"({ "type": "AudioClip", "length": -1 })");
    LoadContext ctx;
    EXPECT_EQ(AssetStore::Get().Load("audio/bad.json", ctx), nullptr);
    EXPECT_NE(ctx.error.find("audio/bad.json: at /length: "), std::string::npos) << ctx.error;
}

} // namespace
