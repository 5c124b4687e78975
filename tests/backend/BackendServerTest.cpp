/*
 * Checks the backend from outside, first through HTTP requests and then through its command line.
 * The HTTP tests call Start() with the options they need, send requests through Client(), and
 * compare the answers with what the shared store or a second database connection shows. The
 * command tests run the built program in a shell and look at its exit status and output. Start()
 * has to come before Client(), which needs the port of the running server.
 */
#include "BackendServerFixture.h"
#include "Sqlite.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <mutex>

using namespace Pups::Backend;
using namespace BackendTest;
using nlohmann::json;

namespace {
// Joins status and body into one text such as "200 UPDATE", so one comparison checks both. A null
// version sends no GameVersion header at all, and a failed request gives "no answer" instead of a
// crash on an empty result.
std::string Version(httplib::Client& client, const char* version) {
    httplib::Headers headers;
    if (version) headers.emplace("GameVersion", version);
    const auto result = client.Get("/api/players/client", headers);
    return result ? std::to_string(result->status) + " " + result->body : "no answer";
}
} // namespace

TEST_F(BackendServerTest, VersionCheckAnswersOkFromTheMinimumUp) {
    ServerOptions options;
    options.MinVersion = "1.10";
    Start(options);
    auto client = Client();
    // The parts compare as numbers: 9 is below 10, so 1.9 is older than 1.10, although as plain
    // text it would sort after it.
    EXPECT_EQ(Version(client, "1.9"), "200 UPDATE");
    EXPECT_EQ(Version(client, "1.10"), "200 OK");
    EXPECT_EQ(Version(client, "1.10.1"), "200 OK");
    EXPECT_EQ(Version(client, "2.0"), "200 OK");
    // With a minimum set, a version that is no number and a missing header both count as too old.
    EXPECT_EQ(Version(client, "beta"), "200 UPDATE");
    EXPECT_EQ(Version(client, nullptr), "200 UPDATE");
}

TEST_F(BackendServerTest, VersionCheckWithoutMinimumAlwaysAnswersOk) {
    Start();
    auto client = Client();
    EXPECT_EQ(Version(client, "0.0.1"), "200 OK");
    EXPECT_EQ(Version(client, nullptr), "200 OK");
}

TEST_F(BackendServerTest, ServesUnderAConfiguredBasePathOnly) {
    ServerOptions options;
    options.BasePath = "/pups/v2/api/";
    Start(options);
    auto client = Client();
    httplib::Headers packet{{"PacketId", "S5\t1"}};
    const auto posted =
        client.Post("/pups/v2/api/players/session", packet, Body({{"player_id", "device-9"}}), "application/json");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 200);
    EXPECT_EQ(json::parse(posted->body)["player_id"], "device-9");

    // The configured path replaces the default one, so the usual address is unknown here. Below,
    // an unknown name under the right path gives 404 as well, while a known one asked with the
    // wrong method gives 405.
    EXPECT_EQ(client.Post("/api/players/session", Body({{"player_id", "x"}}), "application/json")->status, 404);
    EXPECT_EQ(client.Post("/pups/v2/api/players/nothing", "{}", "application/json")->status, 404);
    EXPECT_EQ(client.Get("/pups/v2/api/players/session")->status, 405);
    EXPECT_EQ(client.Post("/pups/v2/api/players/client", "{}", "application/json")->status, 405);
    // Only the first request got through; the player "x" sent to the old path must not have been
    // created.
    EXPECT_EQ(store.Show(std::nullopt)["players"].size(), 1u);
}

TEST_F(BackendServerTest, RepeatedPacketOverHttpIsAppliedOnce) {
    Start();
    auto client = Client();
    httplib::Headers packet{{"PacketId", "S6\t2"}};
    const std::string body = Body({{"player_id", "device-1"}, {"history", Result(1, 4, 0)}});
    const auto first = client.Post("/api/players/client/me", packet, body, "application/json");
    const auto second = client.Post("/api/players/client/me", packet, body, "application/json");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->status, first->status);
    EXPECT_EQ(second->body, first->body);
    // 4 and not 8: the second request got the same answer without adding its apples again.
    EXPECT_EQ(store.Show(std::string("device-1"))["players"][0]["stats"]["apple"], 4);
}

TEST_F(BackendServerTest, OversizedBodyGets413AndTheServerGoesOn) {
    ServerOptions options;
    options.MaxBodyBytes = 1024;
    Start(options);
    auto client = Client();
    // 4096 bytes against a limit of 1024.
    const auto big = client.Post("/api/players/client/me", std::string(4096, 'x'), "application/json");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    // A new connection, so the check does not depend on the state in which the refused request
    // left the first one.
    auto another = Client();
    EXPECT_EQ(Version(another, "1.0"), "200 OK");
    // The refused body never reached the store, not even as a dead letter.
    EXPECT_EQ(store.Show(std::nullopt)["dead_letters"], 0);
}

TEST_F(BackendServerTest, DungeonUploadStoresTheDecodedBytes) {
    Start();
    auto client = Client();
    // The upload is taken in two forms: as a plain form field here, and as a multipart field under
    // /api below.
    const auto form = client.Post("/savedungeon.php", httplib::Params{{"bytes", "00ff7a1000"}});
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 200);
    httplib::MultipartFormDataItems items{{"bytes", "cafe", "", ""}};
    EXPECT_EQ(client.Post("/api/savedungeon.php", items)->status, 200);
    // Three ways to be refused: an odd number of hex digits, characters that are not hex digits,
    // and no "bytes" field. None of them may leave a row, which is why only two are expected
    // below.
    EXPECT_EQ(client.Post("/savedungeon.php", httplib::Params{{"bytes", "abc"}})->status, 400);
    EXPECT_EQ(client.Post("/savedungeon.php", httplib::Params{{"bytes", "zz"}})->status, 400);
    EXPECT_EQ(client.Post("/savedungeon.php", httplib::Params{{"other", "00"}})->status, 400);

    Database check(db.File(), true);
    auto& rows = check.Prepare("SELECT bytes FROM dungeons ORDER BY id");
    std::vector<std::string> stored;
    while (rows.Step()) stored.push_back(rows.Text(0));
    rows.Reset();
    ASSERT_EQ(stored.size(), 2u);
    // The data starts with a zero byte, where a plain literal would end at once; the given length
    // of 5 keeps all the bytes.
    EXPECT_EQ(stored[0], std::string("\x00\xff\x7a\x10\x00", 5));
    EXPECT_EQ(stored[1], "\xca\xfe");
}

TEST_F(BackendServerTest, FaultsAreInjectedAsAsked) {
    Start();
    auto client = Client();
    httplib::Headers version{{"GameVersion", "1.0"}};

    // A status of 500 for the first 2 requests; the empty path does not narrow it down. The third
    // request is answered normally.
    server->SetFaults({500, 2, "", 0});
    EXPECT_EQ(client.Get("/api/players/client", version)->status, 500);
    EXPECT_EQ(client.Get("/api/players/client", version)->status, 500);
    EXPECT_EQ(client.Get("/api/players/client", version)->status, 200);

    // A count of 0 sets no limit, so all three posts fail. The path confines the fault to session
    // requests, and the version check still works.
    server->SetFaults({503, 0, "players/session", 0});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(client.Post("/api/players/session", Body({{"player_id", "d"}}), "application/json")->status, 503);
    EXPECT_EQ(client.Get("/api/players/client", version)->status, 200);
    // A fault answer changes nothing.
    EXPECT_TRUE(store.Show(std::nullopt)["players"].empty());

    // One 404, after which the very same request succeeds, as a client that sends again would see
    // it.
    server->SetFaults({404, 1, "players/client/me", 0});
    EXPECT_EQ(client.Post("/api/players/client/me", Body({{"player_id", "d"}}), "application/json")->status, 404);
    EXPECT_EQ(client.Post("/api/players/client/me", Body({{"player_id", "d"}}), "application/json")->status, 200);
}

TEST_F(BackendServerTest, LogsOneLinePerRequest) {
    Start();
    auto client = Client();
    client.Get("/api/players/client");
    client.Post("/api/players/session", httplib::Headers{{"PacketId", "S7\t1"}}, Body({{"player_id", "d"}}),
                "application/json");
    client.Get("/nowhere");
    // Stopped before the lines are read, since a line may be written after its answer has already
    // reached the client.
    server->Stop();
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    // The line is written once the answer has gone out, so the next request
    // can be logged first: look each one up rather than by position.
    auto lineWith = [&](const std::string& text) {
        for (const auto& line : lines)
            if (line.find(text) != std::string::npos) return line;
        return std::string{};
    };
    EXPECT_FALSE(lineWith("GET /api/players/client 200").empty());
    const std::string session = lineWith("POST /api/players/session 200");
    // The tab of the packet id is written escaped, so a line stays one line.
    EXPECT_NE(session.find("packet=S7\\t1"), std::string::npos) << session;
    EXPECT_FALSE(lineWith("GET /nowhere 404").empty());
}

TEST(BackendCommand, HelpListsEveryOption) {
    int status = -1;
    const std::string help = RunCommand(std::string(PUPS_BACKEND_EXE) + " --help", status);
    EXPECT_EQ(status, 0);
    for (const char* option :
         {"--host", "--port", "--db", "--base-path", "--min-version", "--max-body", "--fault-status", "--fault-first",
          "--fault-path", "--delay-ms", "show", "--db-pool", "migrate", "PUPS_BACKEND_DB", "postgresql://"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // Above 65535, the highest port there is. The expected error message is sent to /dev/null to
    // keep it out of the test's output.
    RunCommand(std::string(PUPS_BACKEND_EXE) + " --port 99999 2>/dev/null", status);
    EXPECT_NE(status, 0);
    RunCommand(std::string(PUPS_BACKEND_EXE) + " --base-path /v1/ 2>/dev/null", status);
    EXPECT_NE(status, 0);
}

TEST(BackendCommand, ShowPrintsTheStoreAsJson) {
    TempDatabase db;
    {
        // The block closes this store before the program opens the same file from its own process.
        BackendStore store(db.File());
        store.Apply(Endpoint::Session, "", Body({{"player_id", "device-1"}, {"roster", Roster({Link(2, 2)})}}));
        store.Apply(Endpoint::ClientMe, "", Body({{"player_id", "device-1"}, {"history", Result(2, 3, 0)}}));
        store.Apply(Endpoint::Session, "", Body({{"player_id", "device-2"}}));
        // Not JSON, so it becomes the one dead letter counted below and creates no player.
        store.Apply(Endpoint::Session, "", "broken");
    }
    int status = -1;
    const json all = json::parse(RunCommand(std::string(PUPS_BACKEND_EXE) + " show --db " + db.File(), status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(all["dead_letters"], 1);
    ASSERT_EQ(all["players"].size(), 2u);

    const json one = json::parse(
        RunCommand(std::string(PUPS_BACKEND_EXE) + " show --db " + db.File() + " --player device-1", status));
    ASSERT_EQ(one["players"].size(), 1u);
    const json& player = one["players"][0];
    EXPECT_EQ(player["player_id"], "device-1");
    EXPECT_EQ(player["puppies"][0]["id_puppy"], 2);
    EXPECT_EQ(player["puppies"][0]["id_player"], "device-1");
    // The result was sent with game state 2, which counts as a lost game.
    EXPECT_EQ(player["stats"]["losed_game"], 1);
    EXPECT_EQ(player["history"][0]["apple"], 3);
    EXPECT_EQ(player["id_stats"], player["stats"]["id"]);

    // A path without a database must end in an error, not in the output of an empty store.
    RunCommand(std::string(PUPS_BACKEND_EXE) + " show --db " + (db.Folder() / "missing.sqlite").string() +
                   " 2>/dev/null",
               status);
    EXPECT_NE(status, 0);
}
