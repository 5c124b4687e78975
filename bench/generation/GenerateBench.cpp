// Time to generate one whole dungeon with the shipped templates.

#include "generation/KorvanDungeonGenerator.h"
#include "platform/image/Png.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using KorvanSystem::KS::Builder::KorvanDungeonGenerator;

const KorvanDungeonGenerator::Images& Templates() {
    static const KorvanDungeonGenerator::Images images = [] {
        KorvanDungeonGenerator::Images read;
        std::string error;
        if (!Engine::ReadPngFolder(std::string(PUPS_SOURCE_DIR) + "/assets/rooms", read, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
        }
        return read;
    }();
    return images;
}

// The front's whole job: read the templates into a new generator, then generate.
void BM_FrontGenerate(benchmark::State& state) {
    const auto maxRoom = static_cast<int32_t>(state.range(0));
    int32_t seed = 1;
    int64_t rooms = 0;
    for (auto _ : state) {
        KorvanDungeonGenerator::InternalGenerator generator(seed++, Templates());
        generator.Trace = nullptr;
        generator.MaxRoom = maxRoom;
        auto dungeon = generator.Generate();
        rooms += static_cast<int64_t>(dungeon.Rooms().size());
        benchmark::DoNotOptimize(dungeon);
    }
    state.counters["rooms/s"] = benchmark::Counter(static_cast<double>(rooms), benchmark::Counter::kIsRate);
    state.counters["rooms/dungeon"] =
        benchmark::Counter(static_cast<double>(rooms), benchmark::Counter::kAvgIterations);
}

// Generate alone: the generator and its templates are made outside the timing.
void BM_Generate(benchmark::State& state) {
    const auto maxRoom = static_cast<int32_t>(state.range(0));
    int32_t seed = 1;
    int64_t rooms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto generator = std::make_unique<KorvanDungeonGenerator::InternalGenerator>(seed++, Templates());
        generator->Trace = nullptr;
        generator->MaxRoom = maxRoom;
        state.ResumeTiming();
        auto dungeon = generator->Generate();
        rooms += static_cast<int64_t>(dungeon.Rooms().size());
        benchmark::DoNotOptimize(dungeon);
        state.PauseTiming();
        generator.reset();
        state.ResumeTiming();
    }
    state.counters["rooms/s"] = benchmark::Counter(static_cast<double>(rooms), benchmark::Counter::kIsRate);
    state.counters["rooms/dungeon"] =
        benchmark::Counter(static_cast<double>(rooms), benchmark::Counter::kAvgIterations);
}

void BM_LoadTemplates(benchmark::State& state) {
    for (auto _ : state) {
        KorvanDungeonGenerator::InternalGenerator generator(1, Templates());
        benchmark::DoNotOptimize(generator.RoomsTemplate.data());
    }
}

BENCHMARK(BM_Generate)->Arg(10)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrontGenerate)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadTemplates)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
