/*
 * Plays one fixed sequence of HTTP requests against a backend server and checks the status of each
 * answer and, where the step gives one, its body. The fixture opens a store on an empty database
 * of the engine under test, with a clock and a log that the test controls. The scenario is a table
 * of requests; the runner starts a server on the given store, sends them in order and returns the
 * raw answers, so that runs on two engines can be compared. Later steps build on what earlier ones
 * stored, so the order matters.
 */
#include "EndpointSuite.h"

#include "PostgresCluster.h"

#include <httplib.h>

#include <functional>

using namespace Pups::Backend;
using nlohmann::json;

namespace BackendTest {
void EngineTest::SetUp() {
    // The macro returns from SetUp when there is no cluster, with `store` still null; GoogleTest
    // then does not run the test body. The braces keep its `cluster` variable local.
    if (GetParam() == "postgresql") { PUPS_REQUIRE_CLUSTER(cluster); }
    address = NewAddress();
    // The clock callback reads `now` on each call, so a test moves the store's time by changing
    // that member.
    store = std::make_unique<BackendStore>(StoreOptions{address,
                                                        0,
                                                        false,
                                                        [this] { return now; },
                                                        [this](const std::string& line) {
                                                            std::lock_guard lock(logMutex);
                                                            logLines.push_back(line);
                                                        },
                                                        {}});
}

std::string EngineTest::NewAddress() {
    if (GetParam() == "postgresql") return PostgresCluster::Shared()->NewDatabase();
    // Kept in `files` so that the temporary database outlives this call. `files` is declared
    // before `store`, so the store is destroyed first.
    files.push_back(std::make_unique<TempDatabase>());
    return files.back()->File();
}

std::unique_ptr<BackendStore> EngineTest::OpenAgain() const {
    // Shares the clock with the first store, so both see the same time, but passes no log
    // callback: `logLines` holds lines of the first store only.
    return std::make_unique<BackendStore>(StoreOptions{address, 0, false, [this] { return now; }, {}, {}});
}

namespace {
// True when `actual` has every member of `expected` with the same value;
// arrays must have the same length, element by element the same way.
bool Contains(const json& actual, const json& expected) {
    if (expected.is_object()) {
        if (!actual.is_object()) return false;
        // Extra members of `actual` are ignored: {"apple": 100} matches {"apple": 100, "win_rate":
        // 100}. The key is tested first because operator[] on a const json must not be given a
        // missing key.
        for (const auto& [key, value] : expected.items())
            if (!actual.contains(key) || !Contains(actual[key], value)) return false;
        return true;
    }
    if (expected.is_array()) {
        if (!actual.is_array() || actual.size() != expected.size()) return false;
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (!Contains(actual[i], expected[i])) return false;
        return true;
    }
    return actual == expected;
}

// One request and what its answer must be. A null PacketId sends no such header, and a null
// Expected leaves the body unchecked unless SameAs is set.
struct Step {
    const char* Method;
    const char* Path;
    const char* PacketId;
    std::string Body;
    int Status;
    // A JSON answer must contain these members; a text answer must be this text.
    json Expected;
    // The answer must be byte for byte that of this earlier step (1-based).
    int SameAs = 0;
};

const std::string p1Roster = Roster({Link(1, 2, 250), Link(4, 1)});

// The apples show how steps depend on each other: step 3 stores 300, step 5 pays 200 and leaves
// 100, so step 6, asking 150, is refused and must still show 100. Packet "S1\t2" is sent in steps
// 3, 4 and 10: first applied, then answered with the same bytes, then, after the delete, answered
// without the player's data. Inserting a step before step 3 means adjusting the SameAs of the
// repeat.
std::vector<Step> Scenario() {
    const json apples = {{"stats", {{"apple", 300}, {"golden_apple", 2}, {"total_games", 1}, {"win_rate", 100}}}};
    return {
        {"GET", "players/client", nullptr, "", 200, "OK"},
        {"POST",
         "players/session",
         "S1\t1",
         Body({{"player_id", "p1"}, {"name", "Ada"}, {"email", "ada@example.org"}, {"roster", p1Roster}}),
         200,
         {{"player_id", "p1"},
          {"name", "Ada"},
          {"puppies", {{{"id_puppy", 1}, {"unlocked", 2}, {"puppy_exp", 250}}, {{"id_puppy", 4}, {"unlocked", 1}}}}}},
        {"POST", "players/client/me", "S1\t2", Body({{"player_id", "p1"}, {"history", Result(1, 300, 2)}}), 200,
         apples},
        {"POST", "players/client/me", "S1\t2", Body({{"player_id", "p1"}, {"history", Result(1, 300, 2)}}), 200, {}, 3},
        {"POST",
         "players/client/me/unlock",
         "S1\t3",
         Body({{"player_id", "p1"}, {"starter", 4}, {"paid_apples", 200}, {"unlock", 2}}),
         200,
         {{"stats", {{"apple", 100}}}, {"puppies", {{{"unlocked", 2}}, {{"id_puppy", 4}, {"unlocked", 2}}}}}},
        // Dearer than the apples left: refused, the record as it was.
        {"POST",
         "players/client/me/unlock",
         "S1\t4",
         Body({{"player_id", "p1"}, {"starter", 5}, {"paid_apples", 150}, {"unlock", 2}, {"name", "Eve"}}),
         200,
         {{"name", "Ada"}, {"stats", {{"apple", 100}}}, {"puppies", {{{"id_puppy", 1}}, {{"id_puppy", 4}}}}}},
        {"POST", "players/client/me", "S1\t5", "not json", 200, {{"dead_letter", true}}},
        {"POST",
         "players/session",
         "S2\t1",
         Body({{"player_id", "p2"}, {"google_id", "g-2"}}),
         200,
         {{"player_id", "p2"}, {"google_id", "g-2"}, {"puppies", json::array()}}},
        {"POST",
         "players/client/me/delete",
         "S1\t6",
         Body({{"player_id", "p1"}}),
         200,
         {{"deleted", true}, {"player_id", "p1"}}},
        // A repeat after the delete: recognised, without the erased player's data.
        {"POST",
         "players/client/me",
         "S1\t2",
         Body({{"player_id", "p1"}, {"history", Result(1, 300, 2)}}),
         200,
         {{"player_id", "p1"}, {"erased", true}}},
        {"POST", "players/client/me/delete", "S1\t7", Body({{"player_id", "nobody"}}), 200, {{"deleted", false}}},
        {"GET", "health", nullptr, "", 200, {{"schema_version", 2}}},
        {"POST", "savedungeon.php", nullptr, "bytes=cafe", 200, "OK"},
        {"POST", "savedungeon.php", nullptr, "bytes=zz", 400, nullptr},
        {"GET", "players/session", nullptr, "", 405, nullptr},
        {"POST", "players/nothing", nullptr, "{}", 404, nullptr},
    };
}
} // namespace

std::vector<Exchange> RunScenario(BackendStore& store) {
    ServerOptions options;
    // Port 0 asks the system for a free port, so the client can be made only after Start, when
    // Port() is known.
    options.Port = 0;
    options.Log = [](const std::string&) {};
    BackendServer server(store, options);
    // EXPECT, not ASSERT: the fatal form returns without a value, which a function returning a
    // vector cannot do.
    EXPECT_TRUE(server.Start());
    httplib::Client client("127.0.0.1", server.Port());
    client.set_read_timeout(5, 0);
    std::vector<Exchange> exchanges;
    int number = 0;
    for (const Step& step : Scenario()) {
        ++number;
        const std::string path = std::string("/api/") + step.Path;
        httplib::Headers headers;
        if (step.PacketId) headers.emplace("PacketId", step.PacketId);
        const bool form = std::string(step.Path) == "savedungeon.php";
        const auto result = std::string(step.Method) == "GET"
                                ? client.Get(path, headers)
                                : client.Post(path, headers, step.Body,
                                              form ? "application/x-www-form-urlencoded" : "application/json");
        if (!result) {
            ADD_FAILURE() << "step " << number << ": no answer";
            // An empty exchange holds the place, so SameAs still finds the right step and the
            // results of two runs stay aligned.
            exchanges.push_back({});
            continue;
        }
        exchanges.push_back({result->status, result->body});
        EXPECT_EQ(result->status, step.Status) << "step " << number << " " << step.Path;
        // Steps count from 1 and the vector from 0: SameAs 3 compares with exchanges[2].
        if (step.SameAs > 0) { EXPECT_EQ(result->body, exchanges[step.SameAs - 1].Body) << "step " << number; }
        if (step.Expected.is_string()) {
            EXPECT_EQ(result->body, step.Expected.get<std::string>()) << "step " << number;
        }
        if (step.Expected.is_object()) {
            // Parsing without exceptions turns a malformed body into a discarded value, which is
            // no object, so the step fails with its body printed instead of throwing.
            EXPECT_TRUE(Contains(json::parse(result->body, nullptr, false), step.Expected))
                << "step " << number << " " << step.Path << ": " << result->body;
        }
    }
    // Stopped before returning, so the caller looks at the store and its log once the server is
    // done with them.
    server.Stop();
    return exchanges;
}

TEST_P(EngineTest, EveryEndpointAnswersAsTheGameExpects) {
    RunScenario(*store);
    const json shown = store->Show(std::nullopt);
    // Fatal, because the next line indexes the first player. Step 9 deleted p1, and deleting
    // "nobody" created no record, so p2 alone is left.
    ASSERT_EQ(shown["players"].size(), 1u);
    EXPECT_EQ(shown["players"][0]["player_id"], "p2");
    // The dead letter named no player, so the delete kept it.
    EXPECT_EQ(shown["dead_letters"], 1);
    // The unlock refused in step 6 is the one event the store may log in the whole scenario; its
    // figures are the 150 asked and the 100 left.
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_EQ(logLines[0], "refused unlock of puppy 5 for player p1: it costs 150 apples, 100 stored");
}
} // namespace BackendTest
