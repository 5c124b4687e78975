// Time to generate one whole dungeon with the shipped templates.

#include "generation/GenerateAxesTrapsLayer.h"
#include "generation/GenerateCeilTrapsLayer.h"
#include "generation/GenerateCurrencyLayer.h"
#include "generation/GenerateMobsLayer.h"
#include "generation/GeneratePipesLayer.h"
#include "generation/GeneratePlatformsLayer.h"
#include "generation/GeneratePropsLayer.h"
#include "generation/GenerateTrapsLayer.h"
#include "generation/KorvanDungeonGenerator.h"
#include "platform/core/Assets.h"
#include "platform/image/Png.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using KorvanSystem::KS::Builder::KorvanDungeonGenerator;

// The folder is read on the first call and the pictures are kept for the whole run; later calls
// return the same images by reference. A failed read only prints the error, and the benchmarks go
// on with whatever was read. BM_Generate is registered first and makes that first call with its
// timer paused, so in a full run the reading stays out of the figures.
const KorvanDungeonGenerator::Images& Templates() {
    static const KorvanDungeonGenerator::Images images = [] {
        KorvanDungeonGenerator::Images read;
        std::string error;
        if (!Engine::ReadPngFolder(Engine::AssetsFolder() / "rooms", read, error)) {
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
        // Each iteration takes the next seed, so the time averages over many layouts. The seeds
        // start at 1 on every call, which keeps runs comparable.
        KorvanDungeonGenerator::InternalGenerator generator(seed++, Templates());
        generator.Trace = nullptr;
        generator.MaxRoom = maxRoom;
        auto dungeon = generator.Generate();
        rooms += static_cast<int64_t>(dungeon.Rooms().size());
        benchmark::DoNotOptimize(dungeon);
    }
    // kIsRate divides the total by the measured time, kAvgIterations by the iterations: 100
    // iterations that made 700 rooms show 7 rooms per dungeon.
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
        // Held by pointer so that it can be destroyed while the timer is paused. The dungeon is a
        // plain local: it outlives the generator and goes after ResumeTiming, so its teardown is
        // counted.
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

// With the pictures already in memory, this times making and destroying a generator from them, not
// reading files.
void BM_LoadTemplates(benchmark::State& state) {
    for (auto _ : state) {
        KorvanDungeonGenerator::InternalGenerator generator(1, Templates());
        benchmark::DoNotOptimize(generator.RoomsTemplate.data());
    }
}

// The eight content passes over N rooms (no doors: every room is a dead
// end). MaxRoom barely changes the size of a generated dungeon (the early stop
// ends most branches within three rooms), so this is where growth with the
// number of rooms shows.
void BM_ContentPasses(benchmark::State& state) {
    using namespace KorvanSystem::KS;
    using namespace KorvanSystem::KS::Builder;
    const auto count = static_cast<int32_t>(state.range(0));
    int32_t seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        KorvanDungeonGenerator::InternalGenerator generator(seed++, Templates());
        std::vector<std::unique_ptr<Room>> rooms;
        for (int32_t i = 0; i < count; ++i) {
            // The rooms lie on a grid eight wide, 4 apart in x and 3 in y: room 9 goes to (4, 3).
            rooms.push_back(generator.CreateEmptyRoom({(i % 8) * 4, (i / 8) * 3}, *generator.Random, i == 0 ? 0 : 1));
        }
        // Room 0 is the start room of the context below, so count must be at least 1.
        rooms[0]->Get(2, 2)->TileType = TileEnum::StarterPoint;
        BuildContext context;
        context.Random = generator.Random;
        context.StartRoom = rooms[0].get();
        // The context gets bare pointers; the vector owns the rooms and must keep them until the
        // last pass is done.
        for (const auto& room : rooms) { context.Rooms.push_back(room.get()); }
        state.ResumeTiming();
        // All eight passes share one context, so each works on the rooms as the earlier ones left
        // them.
        GeneratePipesLayer().Pass(context);
        GenerateAxesTrapsLayer().Pass(context);
        GenerateCeilTrapsLayer().Pass(context);
        GeneratePlatformsLayer().Pass(context);
        GenerateMobsLayer().Pass(context);
        GeneratePropsLayer().Pass(context);
        GenerateTrapsLayer().Pass(context);
        GenerateCurrencyLayer().Pass(context);
        state.PauseTiming();
        // Cleared under pause to keep room destruction out of the figure. From here on the
        // context's pointers are dead.
        rooms.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_Generate)->Arg(10)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrontGenerate)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadTemplates)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContentPasses)->Arg(10)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
