/*
 * Tests the store directly, without a server: each test passes request bodies to Apply() and reads
 * the outcome back through Show() or a database connection of its own. The fixture gives every
 * test a new database file and a clock that moves only when the test moves it. Together the tests
 * fix the rules for packets: a known packet id gets its first answer again and changes nothing, an
 * unusable body is kept as a dead letter, and an id is forgotten after the retention period.
 */
#include "BackendStore.h"
#include "BackendTestSupport.h"
#include "Sqlite.h"

#include <gtest/gtest.h>

using namespace Pups::Backend;
using namespace BackendTest;
using nlohmann::json;

namespace {
class BackendStoreTest : public ::testing::Test {
protected:
    // Day 20000 after the epoch. The store reads the time through the lambda below, so adding to
    // this value makes days pass at once. It is declared before the store, so it is set by the
    // time the store can ask for it.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000));
    TempDatabase db;
    BackendStore store{db.File(), [this] { return now; }};

    // Reads the store anew on each call, so a value fetched before a change stays as it was. An
    // unknown player gives a null json, which the delete test looks for.
    json Player(const std::string& id = "device-1") {
        const json shown = store.Show(id);
        return shown["players"].empty() ? json(nullptr) : shown["players"][0];
    }
};
} // namespace

TEST_F(BackendStoreTest, RepeatedPacketGetsTheFirstAnswerAndChangesNothing) {
    const std::string result = Body({{"player_id", "device-1"}, {"history", Result(1, 7, 2)}});
    const Answer first = store.Apply(Endpoint::ClientMe, "S1\t2", result);
    const Answer again = store.Apply(Endpoint::ClientMe, "S1\t2", result);
    EXPECT_FALSE(first.Repeated);
    EXPECT_TRUE(again.Repeated);
    EXPECT_EQ(again.Status, first.Status);
    EXPECT_EQ(again.Body, first.Body);

    const json player = Player();
    EXPECT_EQ(player["stats"]["total_games"], 1);
    EXPECT_EQ(player["stats"]["apple"], 7);
    // One history row as well: the repeat must leave out every part of the change, not only the
    // sums.
    EXPECT_EQ(player["history"].size(), 1u);

    // Another packet id with the same body is a new action.
    store.Apply(Endpoint::ClientMe, "S1\t3", result);
    EXPECT_EQ(Player()["stats"]["total_games"], 2);
}

TEST_F(BackendStoreTest, GameResultsAddToTheStats) {
    // State 1 is a win and 2 a loss. The apples add up to 10 + 3 + 0 + 5 + 1 = 19 and the golden
    // ones to 1 + 2 + 1 = 4; 2 wins in 5 games make a win rate of 40 percent.
    const struct { int state, apple, golden; } results[] = {{1, 10, 1}, {2, 3, 0}, {2, 0, 0}, {1, 5, 2}, {2, 1, 1}};
    int packet = 1;
    for (const auto& r : results)
        store.Apply(Endpoint::ClientMe, "S9\t" + std::to_string(packet++),
                    Body({{"player_id", "device-1"}, {"history", Result(r.state, r.apple, r.golden)}}));

    const json stats = Player()["stats"];
    EXPECT_EQ(stats["apple"], 19);
    EXPECT_EQ(stats["golden_apple"], 4);
    EXPECT_EQ(stats["winned_game"], 2);
    EXPECT_EQ(stats["losed_game"], 3);
    EXPECT_EQ(stats["total_games"], 5);
    EXPECT_EQ(stats["win_rate"], 40);
    const json history = Player()["history"];
    ASSERT_EQ(history.size(), 5u);
    // The history runs from the oldest game on, so index 1 is the second result, the first one
    // lost.
    EXPECT_EQ(history[1]["game_state"], 2);
    EXPECT_EQ(history[0]["level_seed"], "1234");
}

TEST_F(BackendStoreTest, RosterReplacesTheLinksAndKeepsTheirBackendIds) {
    store.Apply(Endpoint::Session, "",
                Body({{"player_id", "device-1"}, {"name", "Ada"}, {"roster", Roster({Link(1, 2), Link(3, 1)})}}));
    const json before = Player()["puppies"];
    ASSERT_EQ(before.size(), 2u);

    // Puppy 1 stays with new experience, puppy 3 is left out and so removed, and puppy 5 is new.
    store.Apply(Endpoint::ClientMe, "",
                Body({{"player_id", "device-1"}, {"roster", Roster({Link(1, 2, 450), Link(5, 1)})}}));
    const json after = Player()["puppies"];
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0]["id_puppy"], 1);
    // Link() sends 0 as the id, so the id compared here is the store's own. It must outlast the
    // replacement of the roster.
    EXPECT_EQ(after[0]["id"], before[0]["id"]);
    EXPECT_EQ(after[0]["puppy_exp"], 450);
    EXPECT_EQ(after[1]["id_puppy"], 5);
    // Members not sent keep their stored value.
    EXPECT_EQ(Player()["name"], "Ada");
}

TEST_F(BackendStoreTest, UnlockChangesOneLinkAndSpendsApples) {
    // Earns the apples first, so that the unlock has something to spend: 500 - 200 leaves 300.
    store.Apply(Endpoint::ClientMe, "", Body({{"player_id", "device-1"}, {"history", Result(1, 500, 0)}}));
    store.Apply(Endpoint::Session, "",
                Body({{"player_id", "device-1"}, {"roster", Roster({Link(1, 2, 30), Link(4, 1, 80)})}}));

    store.Apply(Endpoint::Unlock, "",
                Body({{"player_id", "device-1"}, {"starter", 4}, {"paid_apples", 200}, {"unlock", 2}}));
    const json player = Player();
    EXPECT_EQ(player["stats"]["apple"], 300);
    ASSERT_EQ(player["puppies"].size(), 2u);
    // Index 1 is puppy 4, raised from 1 to 2 with its 80 experience kept. Puppy 1 at index 0 had 2
    // from the start and must stay as it was.
    EXPECT_EQ(player["puppies"][1]["unlocked"], 2);
    EXPECT_EQ(player["puppies"][1]["puppy_exp"], 80);
    EXPECT_EQ(player["puppies"][0]["unlocked"], 2);

    // A puppy the roster did not have gets a new link.
    store.Apply(Endpoint::Unlock, "", Body({{"player_id", "device-1"}, {"starter", 6}, {"unlock", 1}}));
    EXPECT_EQ(Player()["puppies"].size(), 3u);
}

TEST_F(BackendStoreTest, DeleteRemovesThePlayerAndAllItsData) {
    const std::string named = Body({{"player_id", "device-1"},
                                    {"email", "ada@example.org"},
                                    {"roster", Roster({Link(1, 2)})},
                                    {"history", Result(1, 1, 1)}});
    const Answer first = store.Apply(Endpoint::ClientMe, "S1\t2", named);
    // Makes sure the stored answer did contain the address. Without this, finding no mention of it
    // after the delete would prove nothing.
    ASSERT_NE(first.Body.find("ada@example.org"), std::string::npos);
    store.Apply(Endpoint::ClientMe, "S2\t2",
                Body({{"player_id", "device-2"}, {"email", "bo@example.org"}, {"history", Result(2, 0, 0)}}));
    const Answer deleted = store.Apply(Endpoint::Delete, "S1\t9", Body({{"player_id", "device-1"}}));
    EXPECT_EQ(json::parse(deleted.Body)["deleted"], true);
    EXPECT_TRUE(Player("device-1").is_null());
    EXPECT_FALSE(Player("device-2").is_null());

    // Nothing kept for repeated packets still holds the erased player's data;
    // the other player's answers are untouched, and a repeat still changes nothing.
    {
        Database check(db.File(), true);
        // How many kept answers may still contain each address: none for the erased player, and
        // the single one of the other player.
        const std::pair<const char*, std::int64_t> mentions[] = {{"%ada@example.org%", 0}, {"%bo@example.org%", 1}};
        for (const auto& [pattern, count] : mentions) {
            auto& rows = check.Prepare("SELECT count(*) FROM packets WHERE answer LIKE ?").Bind(1, pattern);
            ASSERT_TRUE(rows.Step());
            EXPECT_EQ(rows.Int(0), count) << pattern;
            rows.Reset();
        }
    }
    // The packet's id is still known after the delete, so a late repeat cannot bring the erased
    // player back. The status is the first one, but the body is not compared, because the old
    // answer held the erased data.
    const Answer repeat = store.Apply(Endpoint::ClientMe, "S1\t2", named);
    EXPECT_TRUE(repeat.Repeated);
    EXPECT_EQ(repeat.Status, first.Status);
    EXPECT_TRUE(Player("device-1").is_null());

    // The same player coming back starts from nothing.
    store.Apply(Endpoint::Session, "", Body({{"player_id", "device-1"}}));
    EXPECT_EQ(Player("device-1")["stats"]["total_games"], 0);
    EXPECT_TRUE(Player("device-1")["puppies"].empty());
    EXPECT_TRUE(Player("device-1")["history"].empty());
}

TEST_F(BackendStoreTest, UnusableBodiesGoToDeadLettersWithASuccessAnswer) {
    // Each body breaks one rule: not JSON, not an object, no player id, a player id that is a
    // number, a roster entry with members missing, a roster that is no list, an unlock value of 5,
    // a game state of 3, negative apples, an unlock without its puppy, and a price far too large.
    // The roster is itself JSON text inside the JSON body, so it can be wrong on its own.
    const struct {
        Endpoint endpoint;
        std::string body;
    } cases[] = {
        {Endpoint::ClientMe, "not json"},
        {Endpoint::ClientMe, "[1,2]"},
        {Endpoint::Session, Body({{"name", "nobody"}})},
        {Endpoint::Session, Body({{"player_id", 12}})},
        {Endpoint::ClientMe, Body({{"player_id", "device-1"}, {"roster", "[{\"id_puppy\":1}]"}})},
        {Endpoint::ClientMe, Body({{"player_id", "device-1"}, {"roster", "{}"}})},
        {Endpoint::ClientMe, Body({{"player_id", "device-1"}, {"roster", Roster({Link(1, 5)})}})},
        {Endpoint::ClientMe, Body({{"player_id", "device-1"}, {"history", Result(3, 1, 1)}})},
        {Endpoint::ClientMe, Body({{"player_id", "device-1"}, {"history", Result(1, -4, 1)}})},
        {Endpoint::Unlock, Body({{"player_id", "device-1"}, {"unlock", 2}})},
        {Endpoint::Unlock, Body({{"player_id", "device-1"}, {"starter", 3}, {"unlock", 2}, {"paid_apples", 1e12}})},
    };
    int packet = 0;
    for (const auto& c : cases) {
        const Answer answer = store.Apply(c.endpoint, "S2\t" + std::to_string(++packet), c.body);
        // Success although nothing was applied: the same body would fail each time, and an error
        // would only make the client send it again.
        EXPECT_EQ(answer.Status, 200) << c.body;
        EXPECT_TRUE(answer.DeadLetter) << c.body;
    }
    const json shown = store.Show(std::nullopt);
    // The counter has gone up once for each case, so it is also the number of dead letters
    // expected.
    EXPECT_EQ(shown["dead_letters"], packet);
    // Validation runs before any change: no player was created by a bad packet.
    EXPECT_TRUE(shown["players"].empty());
    // A repeat of a dead-lettered packet is answered from the packet table, not stored twice.
    EXPECT_TRUE(store.Apply(Endpoint::ClientMe, "S2\t1", "not json").Repeated);
    EXPECT_EQ(store.Show(std::nullopt)["dead_letters"], packet);
}

TEST_F(BackendStoreTest, PacketIdsAreKeptForTheRetentionPeriod) {
    const std::string body = Body({{"player_id", "device-1"}, {"history", Result(1, 1, 0)}});
    store.Apply(Endpoint::ClientMe, "S3\t1", body);

    // One day short of the limit: nothing is pruned, and the id still counts as a repeat.
    now += std::chrono::hours(24 * (BackendStore::PACKET_RETENTION_DAYS - 1));
    EXPECT_EQ(store.PrunePackets(), 0);
    EXPECT_TRUE(store.Apply(Endpoint::ClientMe, "S3\t1", body).Repeated);

    // Two more days put the packet one day past the limit. It is pruned although it was repeated
    // two days ago, so a repeat does not extend the time it is kept.
    now += std::chrono::hours(48);
    EXPECT_EQ(store.PrunePackets(), 1);
    // Once the id is forgotten, the same packet counts as a new action.
    EXPECT_FALSE(store.Apply(Endpoint::ClientMe, "S3\t1", body).Repeated);
}

TEST_F(BackendStoreTest, DataOutlivesTheConnection) {
    store.Apply(Endpoint::Session, "S4\t1", Body({{"player_id", "device-1"}, {"google_id", "g-77"}}));
    // A second store on the same file while the first is still open, so what it shows must come
    // from the database and not from the first store's memory.
    BackendStore reopened(db.File(), {}, true);
    const json shown = reopened.Show(std::string("device-1"));
    ASSERT_EQ(shown["players"].size(), 1u);
    EXPECT_EQ(shown["players"][0]["google_id"], "g-77");
    EXPECT_FALSE(shown["players"][0]["last_login"].is_null());
}

// The writer and the readers are connections of their own: in memory they
// must still see one database.
TEST(BackendStoreInMemory, WhatTheWriterStoresTheReadersSeeAndEachStoreIsItsOwn) {
    BackendStore first(":memory:");
    // The explicit length is needed because the data begins with a zero byte.
    first.StoreDungeon(std::string("\0\x01\x02", 3));
    first.Apply(Endpoint::ClientMe, "S1\t1", Body({{"player_id", "device-1"}, {"history", Result(1, 7, 2)}}));
    EXPECT_EQ(first.Show("device-1")["players"][0]["stats"]["total_games"], 1);
    BackendStore second(":memory:");
    // A second in-memory store must start empty: its connections share a database with each other,
    // but not with those of the first store.
    EXPECT_TRUE(second.Show("device-1")["players"].empty());
}
