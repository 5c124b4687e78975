// What the game pays for its settings: reads (every screen reads the profile),
// a flush of a profile save, and a commit-at-once of a queue text of the size
// a few pending backend actions make.
#include "platform/store/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace Engine;

namespace {

std::filesystem::path BenchFile() {
    // mkdtemp replaces the six X's in place, so the pattern must be writable; afterwards it holds
    // the name of a new directory, different for each fixture.
    std::string pattern = (std::filesystem::temp_directory_path() / "pups-store-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return std::filesystem::path(pattern) / "settings.db";
}

// The file member is declared before store because members are built in declaration order and the
// store is opened on that path.
struct Fixture {
    std::filesystem::path file = BenchFile();
    SettingsStore store{file};
    Fixture() {
        for (int i = 0; i < 20; ++i) store.SetInt("key" + std::to_string(i), i);
        store.SetString("PlayersPuppiesDict", std::string(2000, 'p'));
        // Flushing here keeps the seeding writes out of the first timed flush.
        store.Flush();
    }
    ~Fixture() {
        // The error_code overload reports a failed removal through its argument instead of
        // throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(file.parent_path(), ignored);
    }
};

void BM_GetInt(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.store.GetInt("key7"));
}
BENCHMARK(BM_GetInt);

void BM_FlushProfileSave(benchmark::State& state) {
    Fixture f;
    int n = 0;
    for (auto _ : state) {
        // The counter runs on across iterations, 1 to 10 and then 11 to 20, so each key gets a
        // value different from the one it held.
        for (int i = 0; i < 10; ++i) f.store.SetInt("key" + std::to_string(i), ++n);
        f.store.Flush();
    }
}
BENCHMARK(BM_FlushProfileSave)->Unit(benchmark::kMillisecond);

void BM_SetStringNowQueue(benchmark::State& state) {
    Fixture f;
    std::string queue(static_cast<std::size_t>(state.range(0)), 'q');
    int n = 0;
    for (auto _ : state) {
        // Changing the first letter makes consecutive texts differ: 'b' first, 'a' on the 26th
        // pass.
        queue[0] = static_cast<char>('a' + (++n % 26));
        f.store.SetStringNow("api_background", queue);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetStringNowQueue)->Arg(1 << 10)->Arg(16 << 10)->Unit(benchmark::kMillisecond);

// Each pass times construction, one read and destruction, while the fixture's own store stays open
// on the same file.
void BM_OpenStore(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        SettingsStore opened(f.file);
        benchmark::DoNotOptimize(opened.GetInt("key1"));
    }
}
BENCHMARK(BM_OpenStore)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
