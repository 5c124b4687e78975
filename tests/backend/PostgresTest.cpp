/*
 * Runs the backend on PostgreSQL: the shared endpoint tests, a comparison with SQLite, the command
 * line, and two faults under load. In the fault tests several client threads repeat each packet
 * until a server takes it, while the database is stopped or one of two servers is killed. The
 * stored players are then counted to show that no packet was lost or applied twice. Without a
 * cluster each test is skipped, or fails where one is required.
 */
#include "BackendServer.h"
#include "EndpointSuite.h"
#include "PostgresCluster.h"

#include <httplib.h>

#include <atomic>
#include <set>

using namespace Pups::Backend;
using namespace BackendTest;
using nlohmann::json;

namespace BackendTest {
// Gives the parameterised EngineTest tests their "postgresql" runs; their bodies live with the
// fixture.
INSTANTIATE_TEST_SUITE_P(Postgres, EngineTest, ::testing::Values("postgresql"));
} // namespace BackendTest

namespace {
const std::string exe = PUPS_BACKEND_EXE;

// Both stores get the same frozen time, so times cannot make their answers differ.
const auto fixedClock = [] { return std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000)); };

TEST(BackendEngines, BothEnginesGiveTheSameAnswersByteForByte) {
    PUPS_REQUIRE_CLUSTER(cluster);
    TempDatabase file;
    BackendStore sqlite(file.File(), fixedClock);
    BackendStore postgres(cluster->NewDatabase(), fixedClock);
    const auto fromSqlite = RunScenario(sqlite);
    const auto fromPostgres = RunScenario(postgres);
    // Fatal, because the loop indexes both vectors by the length of the first.
    ASSERT_EQ(fromSqlite.size(), fromPostgres.size());
    for (std::size_t i = 0; i < fromSqlite.size(); ++i) {
        EXPECT_EQ(fromSqlite[i].Status, fromPostgres[i].Status) << "step " << i + 1;
        // The health answer names the engine; everything else is the same.
        if (fromSqlite[i].Body.find("\"engine\"") == std::string::npos) {
            EXPECT_EQ(fromSqlite[i].Body, fromPostgres[i].Body) << "step " << i + 1;
        }
    }
    // Compares what the two engines stored as well, which the answers alone might not show.
    EXPECT_EQ(sqlite.Show(std::nullopt).dump(), postgres.Show(std::nullopt).dump());
}

TEST(BackendEngines, MigrateCommandOnPostgresql) {
    PUPS_REQUIRE_CLUSTER(cluster);
    const std::string address = cluster->NewDatabase();
    int status = -1;
    EXPECT_EQ(RunCommand(exe + " migrate --db " + address, status),
              address + ": schema version 0 upgraded to 2 (postgresql)\n");
    EXPECT_EQ(status, 0);
    // A second run finds the schema current, so it reports version 2 and upgrades nothing.
    EXPECT_EQ(RunCommand(exe + " migrate --db " + address, status), address + ": schema version 2 (postgresql)\n");
    EXPECT_EQ(RunCommand(exe + " show --db " + address, status), "{\"dead_letters\":0,\"players\":[]}\n");

    // Address only builds the text and does not check that the database exists.
    const std::string missing = cluster->Address("no_such_database");
    // Standard error is merged into the captured output. The server must exit by itself with code
    // 1, not die of a signal, and explain itself in exactly one line.
    const std::string errors = RunCommand(exe + " --db " + missing + " 2>&1", status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

// A client as the game's queue is: the same packet again until it is taken.
struct Sender {
    std::vector<int> Ports;
    // Counts 503 answers over all client threads, hence atomic.
    std::atomic<int> unavailable{0};

    // Sends packet `packet` of player `player`, round the servers from `first`.
    void Deliver(const std::string& player, int packet, std::size_t first) {
        const std::string body = Body({{"player_id", player}, {"history", Result(1, 1, 0)}});
        // Built once, outside the loop: each retry carries the same PacketId, by which the store
        // can recognise a packet it applied although its answer was lost.
        const httplib::Headers headers{{"PacketId", player + "\t" + std::to_string(packet)}};
        // Bounded: a server that never comes back fails the test.
        for (int attempt = 0; attempt < 2000; ++attempt) {
            // Each retry moves to the next server: with two ports and `first` 1, the attempts go
            // to index 1, 0, 1 and so on. With one port it is the same server each time.
            httplib::Client client("127.0.0.1", Ports[(first + static_cast<std::size_t>(attempt)) % Ports.size()]);
            client.set_connection_timeout(1, 0);
            client.set_read_timeout(5, 0);
            const auto result = client.Post("/api/players/client/me", headers, body, "application/json");
            if (result && result->status == 200) return;
            if (result && result->status == 503) ++unavailable;
            // With this pause, 2000 attempts last at least 10 seconds, far longer than the outage
            // made below.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "packet " << packet << " of " << player << " never taken";
    }
};

// Every packet of every player applied exactly once.
void ExpectEachAppliedOnce(BackendStore& store, int players, int packets) {
    const json shown = store.Show(std::nullopt);
    ASSERT_EQ(shown["players"].size(), static_cast<std::size_t>(players));
    for (const json& player : shown["players"]) {
        // Each packet reports one game, so 60 packets must give exactly 60: fewer means one was
        // lost, more that one was applied twice.
        EXPECT_EQ(player["stats"]["total_games"], packets) << player["player_id"];
        EXPECT_EQ(player["history"].size(), static_cast<std::size_t>(packets)) << player["player_id"];
    }
}

TEST(BackendFaults, DatabaseGoingAwayMidLoadGives503AndNothingTwice) {
    PUPS_REQUIRE_CLUSTER(cluster);
    BackendStore store(StoreOptions{cluster->NewDatabase(), 4, false, {}, [](const std::string&) {}, {}});
    ServerOptions options;
    options.Port = 0;
    options.Log = [](const std::string&) {};
    BackendServer server(store, options);
    ASSERT_TRUE(server.Start());
    Sender sender{{server.Port()}};

    constexpr int PLAYERS = 4, PACKETS = 60;
    std::atomic<int> sent{0};
    std::vector<std::thread> clients;
    for (int p = 0; p < PLAYERS; ++p)
        clients.emplace_back([&, p] {
            for (int i = 1; i <= PACKETS; ++i) {
                sender.Deliver("p" + std::to_string(p), i, 0);
                // Counted only after a server has answered 200, so the wait below measures packets
                // really taken.
                ++sent;
            }
        });
    while (sent < PLAYERS * PACKETS / 4) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Reached after 60 of the 240 packets, so the stop falls in the middle of the load. Open
    // connections are cut, and the web server must keep answering, with 503.
    cluster->Stop();
    httplib::Client probe("127.0.0.1", server.Port());
    const auto health = probe.Get("/api/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 503);
    // Keeps the database away long enough for the clients, which pause 5 ms between attempts, to
    // run into the outage.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The cluster is shared with the other tests, so it has to run again; it keeps its port, so
    // the store's address still holds.
    cluster->Start();
    for (auto& client : clients) client.join();

    // Without a single 503 the outage would have missed the load and the count below would prove
    // little.
    EXPECT_GT(sender.unavailable.load(), 0);
    EXPECT_EQ(probe.Get("/api/health")->status, 200);
    ExpectEachAppliedOnce(store, PLAYERS, PACKETS);
}

TEST(BackendFaults, ServerKilledMidLoadLeavesEveryTakenPacketOnce) {
    PUPS_REQUIRE_CLUSTER(cluster);
    const std::string address = cluster->NewDatabase();
    TempDatabase logs;
    // Two server processes work on one database, so a packet sent first to one may be repeated to
    // the other.
    auto doomed = std::make_unique<ServerProcess>(exe, std::vector<std::string>{"--db", address, "--db-pool", "4"},
                                                  logs.Folder() / "a.log");
    ServerProcess survivor(exe, {"--db", address, "--db-pool", "4"}, logs.Folder() / "b.log");
    ASSERT_GT(doomed->Port(), 0) << doomed->Log();
    ASSERT_GT(survivor.Port(), 0) << survivor.Log();
    Sender sender{{doomed->Port(), survivor.Port()}};

    constexpr int PLAYERS = 4, PACKETS = 60;
    std::atomic<int> sent{0};
    std::vector<std::thread> clients;
    for (int p = 0; p < PLAYERS; ++p)
        clients.emplace_back([&, p] {
            for (int i = 1; i <= PACKETS; ++i) {
                // Adding the player number spreads the load: packet 1 of player 0 starts at index
                // 1, packet 1 of player 1 at index 0.
                sender.Deliver("p" + std::to_string(p), i, static_cast<std::size_t>(i + p));
                ++sent;
            }
        });
    while (sent < PLAYERS * PACKETS / 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // SIGKILL leaves the process no chance to finish or clean up. A packet may be committed but
    // unanswered; its sender repeats it to the survivor, which must not apply it again.
    doomed->Signal(SIGKILL);
    for (auto& client : clients) client.join();

    // A store opened directly on the database, so the count does not go through either server
    // process.
    BackendStore store(address);
    ExpectEachAppliedOnce(store, PLAYERS, PACKETS);
}
} // namespace
