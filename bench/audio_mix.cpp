// The mixer's cost for one frame (1/60 s: 400 samples at 24 kHz, the game's sounds' own rate)
// with 1, 4, 12 and 32 voices of a game sound playing, as a run pays it after each world step:
// every voice resampled (the pitches differ a little), summed, clamped and handed to a sink.

#include "platform/assets/asset_store.h"
#include "platform/audio/audio.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct NullSink final : engine::AudioSink {
    int64_t total = 0;
    void Write(const int16_t* s, size_t n) override { total += s[n / 2]; }
};

void BM_MixOneFrame(benchmark::State& state) {
    engine::AssetStore::Get().SetRoot(SNAPFIT_DEFAULT_ASSETS);
    engine::LoadContext ctx;
    auto clip = std::dynamic_pointer_cast<engine::AudioClip>(
        engine::AssetStore::Get().Load("sounds/fireworks.ogg", ctx));
    if (!clip) {
        state.SkipWithError(ctx.error.c_str());
        return;
    }
    engine::Audio& audio = engine::Audio::Get();
    audio.Reset(0);
    NullSink sink;
    audio.AddSink(&sink);
    std::vector<std::shared_ptr<engine::Voice>> voices;
    for (int i = 0; i < state.range(0); ++i)
        voices.push_back(audio.Start(*clip, true, 1.0f + 0.01f * i, 0.5f, 0));
    double now = 0;
    for (auto _ : state) {
        now += 1.0 / 60;
        audio.MixUntil(now);
    }
    benchmark::DoNotOptimize(sink.total);
    audio.RemoveSink(&sink);
    state.SetLabel("one 1/60 s frame");
}
BENCHMARK(BM_MixOneFrame)->Arg(1)->Arg(4)->Arg(12)->Arg(32)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
