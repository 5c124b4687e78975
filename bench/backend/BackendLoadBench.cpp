// Load on the reference backend over loopback: several clients, each with its
// own keep-alive connection, as many game clients draining their queues.
#include "BackendServer.h"
#include "BackendStore.h"

#include <httplib.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Pups::Backend;

namespace {
// The server is built on a reference to the store, so the store has to be created first and
// released last.
struct LoadServer {
    // The process id keeps two runs on one machine from sharing a database.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pups-backend-bench-" + std::to_string(::getpid()));
    std::unique_ptr<BackendStore> store;
    std::unique_ptr<BackendServer> server;

    LoadServer() {
        // Process ids come round again, and a folder left under the same id would bring its old
        // rows into this run.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        store = std::make_unique<BackendStore>((folder / "backend.sqlite").string());
        ServerOptions options;
        // Port 0 lets the system choose a free port; Measure asks the running server which one it
        // got.
        options.Port = 0;
        // The log line is still formatted for every request; only the write is skipped.
        options.Log = [](const std::string&) {};
        server = std::make_unique<BackendServer>(*store, options);
        server->Start();
    }
    ~LoadServer() {
        // Requests end before the server goes, the server before the store it uses, and the files
        // once nothing holds them open.
        server->Stop();
        server.reset();
        store.reset();
        std::filesystem::remove_all(folder);
    }
};

LoadServer& Server() {
    // Built by the first caller. C++ guards the initialisation of a local static, so benchmark
    // threads arriving together still get one server.
    static LoadServer server;
    return server;
}

// Never reset, so packet ids stay new through all the thread counts and repeated runs of one
// process.
std::atomic<long> packetCounter{0};

void ReportLatency(benchmark::State& state, std::vector<double>& micros) {
    if (state.thread_index() == 0) {
        // Requests per transaction of the one writer.
        static std::size_t lastBatches = 0;
        // Batches() keeps growing, so only the difference since the last report belongs to this
        // run: 1000 iterations on 8 threads over 2000 new batches give 4 per commit. With no new
        // batch the counter is left out, which also avoids dividing by zero.
        const std::size_t batches = Server().store->Batches();
        if (batches > lastBatches)
            state.counters["per_commit"] = benchmark::Counter(
                static_cast<double>(state.iterations() * state.threads()) / static_cast<double>(batches - lastBatches));
        lastBatches = batches;
    }
    // Without a sample, size() - 1 below would wrap round.
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) {
        // With 150 samples, q = 0.99 gives 148.5, cut to index 148, the second slowest.
        return micros[std::min(micros.size() - 1, static_cast<std::size_t>(q * micros.size()))];
    };
    // The library adds up the threads' counters and kAvgThreads divides by their number, so this
    // is the mean of the threads' own percentiles, not a percentile of all requests.
    state.counters["p50_us"] = benchmark::Counter(at(0.50), benchmark::Counter::kAvgThreads);
    state.counters["p99_us"] = benchmark::Counter(at(0.99), benchmark::Counter::kAvgThreads);
    state.SetItemsProcessed(state.iterations());
}

template <class Request> void Measure(benchmark::State& state, Request request) {
    httplib::Client client("127.0.0.1", Server().server->Port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    std::vector<double> micros;
    // The loop's own time includes push_back, so reserving keeps reallocation out of the first
    // 100000 rounds.
    micros.reserve(100000);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = request(client);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (!result || result->status != 200) {
            const std::string why =
                (result ? "status " + std::to_string(result->status) : httplib::to_string(result.error())) + " after " +
                std::to_string(micros.back()) + " us, request " + std::to_string(micros.size());
            state.SkipWithError(("request failed: " + why).c_str());
            // SkipWithError does not leave a range-for loop by itself.
            break;
        }
    }
    ReportLatency(state, micros);
}

void BM_VersionCheck(benchmark::State& state) {
    const httplib::Headers headers{{"GameName", "Dungeon Pups"}, {"GameVersion", "0.1.0"}};
    Measure(state, [&](httplib::Client& client) { return client.Get("/api/players/client", headers); });
}

// Every request a new packet: one SQLite transaction with the history row,
// the stats update and the packet row.
void BM_GameResult(benchmark::State& state) {
    // One player per thread, so the threads' results go to different players.
    const std::string player = "bench-device-" + std::to_string(state.thread_index());
    const std::string body =
        R"({"player_id":")" + player +
        R"(","name":"Bench","roster":"[]","history":{"tag":"RESULT","level_seed":"42","id_puppy":1,)"
        R"("game_state":1,"apple":3,"golden_apple":1,"game_time":90,"gained_exp":100}})";
    Measure(state, [&](httplib::Client& client) {
        // The atomic increment hands each call its own number, so no two threads send the same id.
        const httplib::Headers headers{{"PacketId", "S1\t" + std::to_string(++packetCounter)}};
        return client.Post("/api/players/client/me", headers, body, "application/json");
    });
}

// A client resending an action the server already took.
void BM_RepeatedPacket(benchmark::State& state) {
    const std::string body = R"({"player_id":"bench-repeat","history":{"game_state":2,"apple":0,"golden_apple":0}})";
    // The id depends on the thread index alone: the first request with it is new, the later ones
    // repeat it, in later runs too.
    const httplib::Headers headers{{"PacketId", "S2\t" + std::to_string(state.thread_index())}};
    Measure(state, [&](httplib::Client& client) {
        return client.Post("/api/players/client/me", headers, body, "application/json");
    });
}
} // namespace

// 64 and 256: many players' queues draining at once, each on its own
// keep-alive connection; no connection may starve the others.
BENCHMARK(BM_VersionCheck)->Threads(1)->Threads(8)->Threads(64)->Threads(256)->UseRealTime();
// Rates go by wall clock, because a thread waiting for its answer uses hardly any processor time.
BENCHMARK(BM_GameResult)->Threads(1)->Threads(8)->Threads(64)->Threads(256)->UseRealTime();
BENCHMARK(BM_RepeatedPacket)->Threads(1)->Threads(8)->Threads(64)->Threads(256)->UseRealTime();

BENCHMARK_MAIN();
