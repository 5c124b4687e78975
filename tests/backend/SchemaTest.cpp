#include "Schema.h"
#include "BackendServer.h"
#include "BackendStore.h"
#include "BackendTestSupport.h"
#include "Sqlite.h"

#include <httplib.h>

#include <gtest/gtest.h>

using namespace Pups::Backend;
using namespace BackendTest;
using nlohmann::json;

namespace {
const std::string exe = PUPS_BACKEND_EXE;

// A database file as the first backend left it, without a version table.
std::string CopyOfFirstDatabase(const TempDatabase& db) {
    std::filesystem::copy_file(std::filesystem::path(PUPS_BACKEND_TEST_DATA) / "backend-v1.sqlite", db.File());
    return db.File();
}
} // namespace

TEST(BackendSchema, MigrateUpgradesADatabaseOfTheFirstBackendInPlace) {
    TempDatabase db;
    const std::string file = CopyOfFirstDatabase(db);
    int status = -1;
    const json before = json::parse(RunCommand(exe + " show --db " + file, status));
    ASSERT_EQ(status, 0);

    EXPECT_EQ(RunCommand(exe + " migrate --db " + file, status), file + ": schema version 1 upgraded to 2 (sqlite)\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(RunCommand(exe + " migrate --db " + file, status), file + ": schema version 2 (sqlite)\n");

    // Nothing lost: show reads the same players, puppies, history and dead letters.
    const json after = json::parse(RunCommand(exe + " show --db " + file, status));
    EXPECT_EQ(after, before);
    ASSERT_EQ(after["players"].size(), 2u);
    EXPECT_EQ(after["players"][0]["stats"]["apple"], 100);
    EXPECT_EQ(after["players"][0]["history"].size(), 1u);
    EXPECT_EQ(after["dead_letters"], 1);

    // The old packets still count as seen, and deleting their player erases
    // their answers through the column the upgrade filled.
    BackendStore store(file);
    EXPECT_TRUE(store.Apply(Endpoint::ClientMe, "S1\t2", "{}").Repeated);
    store.Apply(Endpoint::Delete, "S1\t9", Body({{"player_id", "device-old"}}));
    Database check(file, true);
    auto& kept = check.Prepare("SELECT count(*) FROM packets WHERE answer LIKE '%ada@example.org%'");
    ASSERT_TRUE(kept.Step());
    EXPECT_EQ(kept.Int(0), 0);
    kept.Reset();
    auto& versions = check.Prepare("SELECT group_concat(version) FROM schema_version");
    ASSERT_TRUE(versions.Step());
    EXPECT_EQ(versions.Text(0), "1,2");
    versions.Reset();
}

TEST(BackendSchema, RefusesADatabaseNewerThanItself) {
    TempDatabase db;
    { BackendStore store(db.File()); }
    {
        Database raise(db.File(), false);
        raise.Execute("INSERT INTO schema_version(version, name, applied_at) VALUES(99, '099_future', 0)");
    }
    EXPECT_THROW(BackendStore store(db.File()), StorageError);
}

TEST(BackendSchema, AddressesAreLoggedWithoutTheirPassword) {
    const std::pair<std::string, std::string> cases[] = {
        {"postgresql://pups:s3cret@db.local:5432/pups", "postgresql://pups:***@db.local:5432/pups"},
        {"postgres://pups:p%40ss@db/pups?sslmode=require", "postgres://pups:***@db/pups?sslmode=require"},
        {"postgresql://pups@db/pups?password=s3cret&sslmode=disable",
         "postgresql://pups@db/pups?password=***&sslmode=disable"},
        {"postgresql://db/pups", "postgresql://db/pups"},
        {"/var/lib/pups/user:name@backend.sqlite", "/var/lib/pups/user:name@backend.sqlite"},
    };
    for (const auto& [address, masked] : cases) EXPECT_EQ(MaskedAddress(address), masked) << address;
    EXPECT_EQ(ParseStorageAddress("postgres://x/y").Engine, "postgresql");
    EXPECT_EQ(ParseStorageAddress("backend.sqlite").Engine, "sqlite");
}

TEST(BackendSchema, AWrongDatabaseAtStartIsOneLineAndStatusOne) {
    TempDatabase db;
    const std::string cases[] = {
        // Nothing listens on port 1 of the loopback.
        "postgresql://pups:s3cret@127.0.0.1:1/pups",
        "postgresql://pups@127.0.0.1:notaport/pups",
        (db.Folder() / "no" / "such" / "folder" / "backend.sqlite").string(),
    };
    for (const std::string& address : cases) {
        int status = -1;
        const std::string errors = RunCommand(exe + " --db '" + address + "' 2>&1", status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << address << ": " << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(errors.rfind("pups-backend: ", 0), 0u) << errors;
        EXPECT_EQ(errors.find("s3cret"), std::string::npos) << errors;
    }
}

TEST(BackendSchema, EnvironmentNamesTheDatabase) {
    TempDatabase db;
    int status = -1;
    RunCommand("PUPS_BACKEND_DB='postgresql://pups:s3cret@127.0.0.1:1/pups' " + exe + " 2>" +
                   (db.Folder() / "env.log").string(),
               status);
    const std::string errors = ReadFile(db.Folder() / "env.log");
    EXPECT_NE(errors.find("postgresql://pups:***@127.0.0.1:1/pups"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("s3cret"), std::string::npos) << errors;
}

TEST(BackendStop, SigtermFinishesTheRequestInFlightThenExits) {
    TempDatabase db;
    ServerProcess server(exe, {"--db", db.File(), "--delay-ms", "400"}, db.Folder() / "server.log");
    ASSERT_GT(server.Port(), 0) << server.Log();
    httplib::Client client("127.0.0.1", server.Port());
    client.set_read_timeout(5, 0);
    httplib::Result answer{nullptr, httplib::Error::Unknown};
    std::thread request([&] {
        answer = client.Post("/api/players/session", httplib::Headers{{"PacketId", "S1\t1"}},
                             Body({{"player_id", "p1"}}), "application/json");
    });
    // The request is held back 400 ms on the server; the stop comes during it.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(server.Signal(SIGTERM), 0);
    request.join();
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 200);
    EXPECT_NE(server.Log().find("pups-backend stopped"), std::string::npos) << server.Log();
    EXPECT_EQ(BackendStore(db.File(), {}, true).Show(std::nullopt)["players"].size(), 1u);
}

TEST(BackendStop, PacketIdsArePrunedInTheBackground) {
    TempDatabase db;
    auto now = std::chrono::system_clock::now();
    std::mutex clockMutex;
    std::vector<std::string> lines;
    BackendStore store(StoreOptions{db.File(),
                                    0,
                                    false,
                                    [&] {
                                        std::lock_guard lock(clockMutex);
                                        return now;
                                    },
                                    [&](const std::string& line) {
                                        std::lock_guard lock(clockMutex);
                                        lines.push_back(line);
                                    },
                                    {}});
    store.Apply(Endpoint::Session, "S1\t1", Body({{"player_id", "p1"}}));
    {
        std::lock_guard lock(clockMutex);
        now += std::chrono::hours(24 * (BackendStore::PACKET_RETENTION_DAYS + 1));
    }
    store.StartPruning(std::chrono::milliseconds(5));
    // Bounded wait for the pruning thread's log line.
    for (int i = 0; i < 400; ++i) {
        {
            std::lock_guard lock(clockMutex);
            if (!lines.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard lock(clockMutex);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("pruned 1 packet ids"), std::string::npos) << lines[0];
}
