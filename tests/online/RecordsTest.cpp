/*
 * Checks the value types and text forms that the online layer sends and stores, with no server or
 * engine running. Written text is compared with literals or parsed back, so a changed member name,
 * order or date form shows up here. Dates come first, then puppy links and the player record that
 * holds them, then request bodies and the texts kept in the settings store. Dates, dictionaries
 * and queues are read strictly: text of another shape gives no value or an exception, not a partly
 * filled record.
 */
#include "online/Records.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Pups;
using nlohmann::json;

// A tick is 100 ns, so a second has 10,000,000 of them and seven digits show the fraction fully.
// 1230000 ticks are .1230000, and dropping the trailing zeros leaves .123; a fraction of 0 drops
// the point as well.
TEST(DateTimeText, IsoFormKeepsUpToSevenFractionDigitsWithoutTrailingZeros) {
    const struct {
        std::int64_t fraction;
        const char* text;
    } cases[] = {
        {0, "2026-03-04T05:06:07Z"},           {1, "2026-03-04T05:06:07.0000001Z"},
        {1230000, "2026-03-04T05:06:07.123Z"}, {9999999, "2026-03-04T05:06:07.9999999Z"},
        {5000000, "2026-03-04T05:06:07.5Z"},
    };
    for (const auto& c : cases) {
        const DateTime time = DateTime::FromUtc(2026, 3, 4, 5, 6, 7, c.fraction);
        EXPECT_EQ(FormatIsoTime(time), c.text);
        const auto parsed = ParseIsoTime(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->Ticks, time.Ticks) << c.text;
    }
    EXPECT_EQ(FormatIsoTime(DateTime{}), "0001-01-01T00:00:00Z");
    EXPECT_EQ(FormatIsoTime(DateTime{DateTime::UNIX_EPOCH_TICKS}), "1970-01-01T00:00:00Z");
    // The closing Z may be left out, and a short fraction is scaled to ticks: .12 is 1200000, not
    // 12.
    EXPECT_EQ(ParseIsoTime("2026-03-04T05:06:07.12")->Ticks, DateTime::FromUtc(2026, 3, 4, 5, 6, 7, 1200000).Ticks);
}

TEST(DateTimeText, RejectsOtherForms) {
    // The date must exist and the form must match in full: month 13, 30 February and hour 24 fail,
    // as do an eighth fraction digit, a point with no digits after it and a numeric offset in
    // place of Z.
    for (const char* text : {"", "2026-03-04", "2026-03-04 05:06:07Z", "2026-13-04T05:06:07Z", "2026-02-30T05:06:07Z",
                             "2026-03-04T24:00:00Z", "2026-03-04T05:06:07.12345678Z", "2026-03-04T05:06:07.Z",
                             "2026-03-04T05:06:07+01:00", "20x6-03-04T05:06:07Z"})
        EXPECT_FALSE(ParseIsoTime(text)) << text;
    for (const char* text : {"2026-03-04T05:06:07", "2026-03-04 05:06", "2026-03-04 05:06:07.5"})
        EXPECT_FALSE(ParsePlainTime(text)) << text;
}

TEST(DateTimeText, PlainFormIsSecondsInUtc) {
    // The time is one tick short of second 59. The plain form cuts the fraction and gives 58,
    // where rounding would give 59, and parsing it back yields the whole second.
    const DateTime time = DateTime::FromUtc(2025, 12, 31, 23, 59, 58, 9999999);
    EXPECT_EQ(FormatPlainTime(time), "2025-12-31 23:59:58");
    EXPECT_EQ(ParsePlainTime("2025-12-31 23:59:58")->Ticks, DateTime::FromUtc(2025, 12, 31, 23, 59, 58).Ticks);
    // The session number is this tick count.
    EXPECT_EQ(DateTime::FromSystem(std::chrono::system_clock::time_point{}).Ticks, DateTime::UNIX_EPOCH_TICKS);
}

// The level is the number of running totals below the experience, with 1 as the lowest. 600 has 0
// and 200 below it and gives 2, while 601 is also above 600 and gives 3. Past 42000 the level
// stays at 10.
TEST(PuppyLink, AddExpCountsThresholdsStrictlyBelowTheTotal) {
    const struct {
        std::int32_t start, gained, exp, level;
    } cases[] = {
        {0, 50, 50, 1},   {0, 0, 0, 1},         {0, 200, 200, 1},      {200, 1, 201, 2},          {0, 600, 600, 2},
        {0, 601, 601, 3}, {41999, 1, 42000, 9}, {42000, 1, 42001, 10}, {1000000, 5, 1000005, 10},
    };
    for (const auto& c : cases) {
        VDPuppyLink link;
        link.Exp = c.start;
        link.AddExp(c.gained);
        EXPECT_EQ(link.Exp, c.exp) << c.start << "+" << c.gained;
        EXPECT_EQ(link.Level, c.level) << c.start << "+" << c.gained;
    }
    VDPuppyLink huge;
    // The sum 2147583000 does not fit in 32 bits. AddExp has to stop at the largest int32 value,
    // as wrapping round would make the experience negative.
    huge.Exp = 2147483000;
    huge.AddExp(100000);
    EXPECT_EQ(huge.Exp, 2147483647);
}

namespace {
VDPuppyLink Link(std::int32_t idPuppy, std::int32_t unlocked, const char* updated = "2026-01-01 10:00:00") {
    VDPuppyLink link;
    link.IdPuppy = idPuppy;
    link.Unlocked = unlocked;
    link.UpdatedAt = updated;
    return link;
}
} // namespace

TEST(PlayerRecord, MergeTakesServerDatesAndStatsAndKeepsLocalTexts) {
    VDAPIPlayers local;
    local.Name = "Local";
    local.Puppies = std::vector<VDPuppyLink>{Link(1, 2), Link(2, 0), Link(3, 1)};

    VDAPIPlayers server;
    server.Name = "Server";
    server.Email = "server@example.org";
    server.CreatedAt = DateTime::FromUtc(2025, 1, 1, 0, 0, 0);
    server.UpdatedAt = DateTime::FromUtc(2025, 2, 1, 0, 0, 0);
    server.Stats = VDAPIStats{};
    server.Stats->Apple = 77;
    // The order 5, 2 differs from the ascending order in which Merge appends, so the order check
    // below can tell sorting from plain appending.
    server.Puppies = std::vector<VDPuppyLink>{Link(5, 1), Link(2, 2)};

    local.Merge(&server);
    EXPECT_EQ(local.Name, "Local");
    EXPECT_EQ(local.Email, "server@example.org");
    EXPECT_FALSE(local.AvatarUrl);
    EXPECT_EQ(local.UpdatedAt, server.UpdatedAt);
    EXPECT_EQ(local.Stats->Apple, 77);
    // Server links in ascending order: 2 replaces the local 2 (moved to the end), then 5.
    ASSERT_EQ(local.Puppies->size(), 4u);
    const std::int32_t order[] = {1, 3, 2, 5};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ((*local.Puppies)[i].IdPuppy, order[i]);
    EXPECT_EQ((*local.Puppies)[2].Unlocked, 2);

    const VDAPIPlayers before = local;
    local.Merge(nullptr);
    EXPECT_EQ(json(local), json(before));

    VDAPIPlayers empty;
    VDAPIPlayers noLinks;
    // Neither side has a list, yet Merge leaves an empty one, so code that follows a merge with a
    // record can use Puppies without testing it first.
    empty.Merge(&noLinks);
    ASSERT_TRUE(empty.Puppies);
    EXPECT_TRUE(empty.Puppies->empty());

    // Destroy resets the contents of the list and the stats but leaves both present; the
    // dereferences here rely on that.
    local.Destroy();
    EXPECT_TRUE(local.Puppies->empty());
    EXPECT_EQ(json(*local.Stats), json(VDAPIStats{}));
}

TEST(PlayerRecord, JsonUsesTheBackendMemberNames) {
    VDAPIPlayers player;
    player.ServerId = "12";
    player.PlayerId = "device";
    player.Stats = VDAPIStats{};
    player.Stats->WinnedGame = 3;
    player.Puppies = std::vector<VDPuppyLink>{Link(4, 2)};
    const json j = player;
    // Several of these were not set, and their members must still be there: the player record
    // writes unset members, unlike the request bodies, which leave them out.
    for (const char* member : {"id", "name", "avatar_url", "email", "player_id", "google_id", "apple_id", "last_login",
                               "created_at", "updated_at", "id_stats", "stats", "puppies"})
        EXPECT_TRUE(j.contains(member)) << member;
    EXPECT_EQ(j["created_at"], "0001-01-01T00:00:00Z");
    EXPECT_EQ(j["stats"]["winned_game"], 3);
    const VDAPIPlayers back = j.get<VDAPIPlayers>();
    EXPECT_EQ(json(back), j);
    // A backend that numbers players gives the identifier as a number.
    EXPECT_EQ(json::parse(R"({"id":41})").get<VDAPIPlayers>().ServerId, "41");
}

TEST(RequestBodies, UnlockBodyHoldsItsMembersBesideTheCommonOnes) {
    StarterRequest request;
    request.PlayerId = "device-1";
    request.Name = "Ada";
    request.Email = "";
    request.Roster = "[]";
    request.Starter = 4;
    request.PaidApples = 200;
    request.UnlockState = 2;
    const json body = json::parse(WriteBody(request));
    EXPECT_EQ(body, json::parse(R"({"player_id":"device-1","name":"Ada","email":"","roster":"[]",
                                    "starter":4,"paid_apples":200,"unlock":2})"));
}

TEST(RequestBodies, GameResultKeepsHistoryMembersInside) {
    GameResultRequest request;
    request.PlayerId = "device-1";
    request.GoogleId = "g-1";
    request.Roster = "[]";
    request.History.LevelSeed = "Tutorial";
    request.History.PuppyId = 2;
    request.History.GameState = 1;
    request.History.GameStartsAt = "2026-01-01 10:00:00";
    const std::string text = WriteBody(request);
    const json body = json::parse(text);
    // No white space between tokens: the text is its own compact form.
    EXPECT_EQ(text, body.dump());
    EXPECT_EQ(body["player_id"], "device-1");
    EXPECT_EQ(body["google_id"], "g-1");
    EXPECT_FALSE(body.contains("apple_id"));
    std::vector<std::string> inside;
    for (const auto& [member, value] : body["history"].items()) inside.push_back(member);
    // game_ends_at was not set, so nine of the ten members are there and no common one.
    EXPECT_EQ(inside, (std::vector<std::string>{"apple", "gained_exp", "game_starts_at", "game_state", "game_time",
                                                "golden_apple", "id_puppy", "level_seed", "tag"}));
    EXPECT_EQ(body["history"]["tag"], "RESULT");
}

TEST(RequestBodies, RosterIsAnEscapedArrayTextWithNullsWritten) {
    std::map<std::int32_t, VDPuppyLink> links;
    EXPECT_EQ(WriteRoster(links), "[]");
    links[3] = Link(3, 1);
    links[1] = Link(1, 2);
    const std::string roster = WriteRoster(links);
    const json array = json::parse(roster);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[0]["id_puppy"], 1);
    EXPECT_TRUE(array[0]["info"].is_null());
    EXPECT_TRUE(array[0]["id_player"].is_null());

    BaseRequest request;
    request.PlayerId = "d";
    // The roster is text inside the body, not an array. Its quotes are escaped, and a reader has
    // to parse twice, once for the body and once for this string.
    request.Roster = roster;
    const std::string text = WriteBody(request);
    EXPECT_NE(text.find(R"("roster":"[{\"id\":0,\"id_player\":null,\"id_puppy\":1,)"), std::string::npos) << text;
    EXPECT_EQ(json::parse(text)["roster"], roster);
}

TEST(StoredTexts, PuppiesDictionaryOfOneFreedPuppy) {
    // The whole text is fixed by the literal below, member order included. Puppy 3 appears both as
    // the key, which JSON requires to be a string, and as id_puppy.
    VDPuppyLink freed;
    freed.IdPlayer = "device-1";
    freed.IdPuppy = 3;
    freed.Unlocked = 1;
    freed.CreatedAt = "2026-05-06 07:08:09";
    freed.UpdatedAt = "2026-05-06 07:08:09";
    const std::map<std::int32_t, VDPuppyLink> links{{3, freed}};
    const std::string text = WritePuppiesDict(links);
    EXPECT_EQ(text,
              R"({"3":{"id":0,"id_player":"device-1","id_puppy":3,"unlocked":1,"created_at":"2026-05-06 07:08:09",)"
              R"("updated_at":"2026-05-06 07:08:09","info":null,"puppy_exp":0,"puppy_level":0}})");
    const auto back = ReadPuppiesDict(text);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(json(back.at(3)), json(freed));
    EXPECT_TRUE(ReadPuppiesDict("").empty());
    EXPECT_EQ(WritePuppiesDict({}), "{}");
}

TEST(StoredTexts, BytesThatAreNotUtf8AreReplacedInsteadOfFailingTheWrite) {
    // The byte 0xff cannot occur in UTF-8. The literal is split in two because a hex escape takes
    // as many hex digits as follow, so the letter a would become part of it.
    const std::string bad = "Ad\xff"
                            "a";
    const std::string replaced = "Ad\xef\xbf\xbd"
                                 "a";
    VDPuppyLink link = Link(2, 1);
    link.IdPlayer = bad;
    StarterRequest request;
    request.Name = bad;
    VDPendingAction action;
    action.Data = bad;
    // The bad text enters through a request member, a link and a queued action. By default the
    // JSON library throws when it dumps such bytes, so each writer has to ask for replacement.
    const std::pair<const char*, std::function<std::string()>> writers[] = {
        {"body", [&] { return WriteBody(request); }},
        {"puppies",
         [&] {
             return WritePuppiesDict({{2, link}});
         }},
        {"roster",
         [&] {
             return WriteRoster({{2, link}});
         }},
        {"queue", [&] { return WriteQueue({action}); }},
    };
    for (const auto& [name, write] : writers) {
        std::string text;
        ASSERT_NO_THROW(text = write()) << name;
        EXPECT_EQ(text.find(bad), std::string::npos) << name;
        EXPECT_NE(text.find(replaced), std::string::npos) << name << ": " << text;
        EXPECT_TRUE(json::accept(text)) << name;
    }
}

// Covers broken syntax, an array in place of the object, a key that is no number, a value that is
// no object, a text for a number, and the key 99999999999, which exceeds the int32 maximum of
// 2147483647.
TEST(StoredTexts, PuppiesDictionaryOfAnotherShapeIsRefused) {
    for (const char* text :
         {"{", "[]", R"({"x":{}})", R"({"3":5})", R"({"3":{"unlocked":"two"}})", R"({"99999999999":{}})"})
        EXPECT_ANY_THROW(ReadPuppiesDict(text)) << text;
}

TEST(StoredTexts, QueueOfAFreshSession) {
    VDPendingAction action;
    action.Id = "S638712345678901234\t1";
    action.URL = "players/session";
    action.Data = R"({"player_id":"device-1","roster":"[]"})";
    // 5000 ticks are 0.0005 s, so CreatedAt ends in .0005Z. Data is itself JSON text; with its
    // quotes escaped it comes back unchanged and can be posted as it was queued.
    action.CreatedAt = DateTime::FromUtc(2026, 12, 23, 20, 1, 2, 5000);
    const std::string text = WriteQueue({action});
    EXPECT_EQ(text,
              R"([{"Id":"S638712345678901234\t1","URL":"players/session",)"
              R"("Data":"{\"player_id\":\"device-1\",\"roster\":\"[]\"}","CreatedAt":"2026-12-23T20:01:02.0005Z",)"
              R"("SentDate":null}])");
    const auto back = ReadQueue(text);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Id, action.Id);
    EXPECT_EQ(back[0].Data, action.Data);
    EXPECT_EQ(back[0].CreatedAt, action.CreatedAt);
    EXPECT_FALSE(back[0].SentDate);

    action.SentDate = DateTime::FromUtc(2026, 12, 23, 20, 1, 3);
    EXPECT_EQ(ReadQueue(WriteQueue({action, action}))[1].SentDate, action.SentDate);
}

// One entry that cannot be read refuses the whole queue. The reader throws instead of skipping it,
// so a caller can tell a damaged text from an empty queue.
TEST(StoredTexts, QueueOfAnotherShapeIsRefused) {
    for (const char* text : {"", "{", "{}", "[1]", R"([{"Id":"a"}])", R"([{"CreatedAt":"yesterday"}])",
                             R"([{"CreatedAt":"2026-01-01T00:00:00Z","SentDate":"soon"}])",
                             R"([{"CreatedAt":"2026-01-01T00:00:00Z","URL":7}])"})
        EXPECT_ANY_THROW(ReadQueue(text)) << text;
}

// The increments are 0, 200, 400, 600, 800, 2000, 3000, 5000, 10000 and 20000. Their sums are the
// thresholds that AddExp counts, so a change here also shifts the levels expected above.
TEST(LevelTable, RunningTotalsOfTheIncrements) {
    EXPECT_EQ(RunningLevelTotals(),
              (std::array<std::int32_t, 10>{0, 200, 600, 1200, 2000, 4000, 7000, 12000, 22000, 42000}));
}
