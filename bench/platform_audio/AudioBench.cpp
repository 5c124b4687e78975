/*
 * Times two sides of the audio code: mixing looped voices into one output buffer, and making a
 * single sound from scratch. The clips for mixing are fetched before the timed loop.
 */
#include "platform/audio/AudioMixer.h"
#include "platform/audio/MadeSounds.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Engine;

namespace {

// One device buffer (1024 frames at 44.1 kHz, about 23 ms) with N voices playing.
void BM_MixDeviceBuffer(benchmark::State& state) {
    AudioMixer mixer(44100);
    AudioClipRef music = MadeSounds::Get("music_dungeon");
    AudioClipRef steps = MadeSounds::Get("footsteps");
    const auto voices = static_cast<int>(state.range(0));
    for (int i = 0; i < voices; ++i) mixer.Start(i == 0 ? music : steps, true, 0.5f, 0.01 * i);
    // 1024 frames of two channels; the size must follow the frame count given to Mix.
    std::vector<float> out(2048);
    for (auto _ : state) {
        mixer.Mix(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_MixDeviceBuffer)->Arg(1)->Arg(8)->Arg(32);

void BM_MakeSound(benchmark::State& state) {
    const auto name = MadeSounds::Names()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::string(name));
    for (auto _ : state) benchmark::DoNotOptimize(MadeSounds::Make(name));
}
// DenseRange includes both ends, so Names() must hold at least 14 entries.
BENCHMARK(BM_MakeSound)->DenseRange(0, 13)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
