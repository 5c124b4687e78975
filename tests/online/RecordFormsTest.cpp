// The exact texts the records are stored and sent as. Profiles, queues and
// request logs written by earlier builds hold these bytes, so a change to how
// a record is written or read shows up here first.
#include "online/Records.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace Pups;
using nlohmann::json;

namespace {

// These limits go into EdgeLink's two index members and have to come out in full, as -2147483648
// and 2147483647 in EDGE_LINK, which shows that neither end of the 32-bit range is clipped or
// wrapped by the writer.
constexpr std::int32_t INT_MIN32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t INT_MAX32 = std::numeric_limits<std::int32_t>::max();

// Quotes, a backslash, a control character, letters outside ASCII and one
// outside the basic plane.
const std::string UNICODE_NAME = "Bïx \"the\" \\ 🐶\t\x01";

// CreatedAt stays unset, so a null member appears in the middle of a record that is otherwise
// filled: the texts hold "created_at":null beside a real "updated_at". UpdatedAt is plain text
// here and is written back exactly as given, with its space and without a zone letter, unlike the
// DateTime members of the stats and the player.
Info FullInfo() {
    Info info;
    info.Id = 3;
    info.Name = UNICODE_NAME;
    info.Image = "pups/bix.png";
    info.UpdatedAt = "2025-01-01 00:00:00";
    return info;
}

// The expected texts repeat these values by hand in several shapes: FULL_LINK, FULL_ROSTER_MEMBER,
// FULL_UNLOCK_DATA, and the sorted forms in the "link" and "full player" cases. A value changed
// here has to be changed in each of them.
VDPuppyLink FullLink() {
    VDPuppyLink link;
    link.Id = 17;
    link.IdPlayer = "device-1";
    link.IdPuppy = 3;
    link.Unlocked = 2;
    link.CreatedAt = "2026-05-06 07:08:09";
    link.UpdatedAt = "2026-05-06 07:08:10";
    link.Info = FullInfo();
    link.Exp = 250;
    link.Level = 2;
    return link;
}

// Shows three differences that the default link can't. Both ends of the integer range are used, an
// empty text is kept apart from a missing one, and an Info that is present but empty is kept apart
// from no Info.
VDPuppyLink EdgeLink() {
    VDPuppyLink link;
    link.Id = INT_MIN32;
    // Set but empty, so it is written as "id_player":"" where the default link has
    // "id_player":null. Leaving this line out would turn the member into null.
    link.IdPlayer = "";
    link.IdPuppy = INT_MAX32;
    link.Unlocked = -1;
    // An Info that exists with nothing in it is written as an object with id 0 and null texts.
    // Without this line the member would be "info":null, as in DEFAULT_LINK.
    link.Info = Info{};
    return link;
}

// No two numbers here are equal, so a writer that mixed up two members, say the won and the lost
// games, would change the text and fail the comparison.
VDAPIStats FullStats() {
    VDAPIStats stats;
    stats.Id = 8;
    stats.Apple = 120;
    stats.GoldenApple = 4;
    stats.WinnedGame = 5;
    stats.LosedGame = 6;
    stats.WinRate = 45;
    stats.TotalGames = 11;
    stats.CreatedAt = DateTime::FromUtc(2025, 1, 2, 3, 4, 5);
    // The last argument counts ticks of 100 nanoseconds: 1230000 ticks are 0.123 s, written as
    // "09:10:11.123Z" with the trailing zeros dropped. CreatedAt above has no ticks and is written
    // without a decimal point.
    stats.UpdatedAt = DateTime::FromUtc(2026, 7, 8, 9, 10, 11, 1230000);
    return stats;
}

// ServerId is the member written as "id", and as text ("12"), while PlayerId goes out as
// "player_id". IdStats repeats the Id of the stats, but the two are written separately, as
// "id_stats" and as "id" inside "stats".
VDAPIPlayers FullPlayer() {
    VDAPIPlayers player;
    player.ServerId = "12";
    player.Name = UNICODE_NAME;
    player.AvatarUrl = "https://example.org/a.png";
    // Empty rather than unset, so the player's text holds "email":"" and not the null that
    // DEFAULT_PLAYER has.
    player.Email = "";
    player.PlayerId = "device-1";
    player.GoogleId = "g-1";
    player.AppleId = "a-1";
    player.LastLogin = "2026-01-01 10:00:00";
    player.CreatedAt = DateTime::FromUtc(2025, 1, 1, 0, 0, 0);
    // Five ticks are half a microsecond, the case that needs all seven decimals:
    // "00:00:00.0000005Z". A writer that kept only milliseconds would lose it.
    player.UpdatedAt = DateTime::FromUtc(2025, 2, 1, 0, 0, 0, 5);
    player.IdStats = 8;
    player.Stats = FullStats();
    // The first link has its members set and the second has none, so the array shows both forms
    // side by side: real values, then zeros and nulls.
    player.Puppies = std::vector<VDPuppyLink>{FullLink(), VDPuppyLink{}};
    return player;
}

// Takes the request by value and returns the changed copy, keeping its own type, so one helper
// fills BaseRequest, StarterRequest, GameResultRequest and GameResultHistory alike. AppleId is
// empty but set. WriteBody leaves out members that are null and keeps empty ones, so the filled
// bodies start with "apple_id":"" while a bare BaseRequest comes out as {}.
template <class Request> Request WithCommonMembers(Request request) {
    request.PlayerId = "device-1";
    request.GoogleId = "g-1";
    request.AppleId = "";
    request.Email = "ada@example.org";
    request.Name = UNICODE_NAME;
    request.AvatarUrl = "https://example.org/a.png";
    // The roster is a text member holding JSON, not a nested array, so each layer around it
    // escapes it once more. A quote inside the name has one backslash in the link list, three in a
    // request body and seven in the Data of a queued action. Its links keep the record order of
    // WriteLinkList, though the body around them is sorted by name.
    request.Roster = WriteLinkList({FullLink()});
    return request;
}

// UnlockState is written as "unlock", and the numbers have no null state: a bare StarterRequest
// still sends "paid_apples", "starter" and "unlock" as 0, although its unset texts are left out.
StarterRequest FullStarter() {
    StarterRequest request = WithCommonMembers(StarterRequest{});
    request.Starter = 4;
    request.PaidApples = 200;
    request.UnlockState = 2;
    return request;
}

// The members shared with other requests stay unset here. That makes the difference between the
// two writers visible: WriteBody leaves them out of "history", while ToJson writes them there as
// null. Tag isn't set either, yet the texts hold "tag":"RESULT", because a new history already
// carries it.
GameResultHistory FullHistory() {
    GameResultHistory history;
    // The seed is text even though it looks like a number, so it has to keep its quotes in the
    // output: "level_seed":"-1234567".
    history.LevelSeed = "-1234567";
    history.PuppyId = 2;
    history.GameState = 2;
    history.Apple = 30;
    history.GoldenApple = 1;
    history.GameTime = 95;
    history.GameStartsAt = "2026-01-01 10:00:00";
    history.GameEndsAt = "2026-01-01 10:01:35";
    history.GainedExp = 130;
    return history;
}

// Only the outer request gets the common members. The expected body therefore has the name and
// roster once, beside "history" and not inside it.
GameResultRequest FullResult() {
    GameResultRequest request = WithCommonMembers(GameResultRequest{});
    request.History = FullHistory();
    return request;
}

// Data holds the finished body as text, so the queue stores exactly what WriteBody returned and
// escapes it as a string. The Id contains a real tab, which must appear in the JSON as \t and be a
// tab again after reading.
VDPendingAction FullAction() {
    VDPendingAction action;
    action.Id = "S638712345678901234\t1";
    action.URL = "players/starter";
    action.Data = WriteBody(FullStarter());
    // 5000 ticks of 100 nanoseconds are 0.0005 s, so the stored form is "20:01:02.0005Z". SentDate
    // below has no ticks and ends in "20:01:03Z".
    action.CreatedAt = DateTime::FromUtc(2026, 12, 23, 20, 1, 2, 5000);
    action.SentDate = DateTime::FromUtc(2026, 12, 23, 20, 1, 3);
    return action;
}

// The three links in record order, as lists, rosters and puppies hold them.
const std::string FULL_LINK =
    R"({"id":17,"id_player":"device-1","id_puppy":3,"unlocked":2,"created_at":"2026-05-06 07:08:09",)"
    R"("updated_at":"2026-05-06 07:08:10","info":{"id":3,"name":"Bïx \"the\" \\ 🐶\t\u0001",)"
    R"("image":"pups/bix.png","created_at":null,"updated_at":"2025-01-01 00:00:00"},"puppy_exp":250,)"
    R"("puppy_level":2})";
const std::string EDGE_LINK =
    R"({"id":-2147483648,"id_player":"","id_puppy":2147483647,"unlocked":-1,"created_at":null,)"
    R"("updated_at":null,"info":{"id":0,"name":null,"image":null,"created_at":null,"updated_at":null},)"
    R"("puppy_exp":0,"puppy_level":0})";
// Also the result expected when an empty object, or one whose members are all null, is read as a
// link and written again. A changed default in the link record therefore breaks both tests.
const std::string DEFAULT_LINK =
    R"({"id":0,"id_player":null,"id_puppy":0,"unlocked":0,"created_at":null,"updated_at":null,"info":null,)"
    R"("puppy_exp":0,"puppy_level":0})";
// A player with nothing set, members sorted by name.
const std::string DEFAULT_PLAYER =
    R"({"apple_id":null,"avatar_url":null,"created_at":"0001-01-01T00:00:00Z","email":null,)"
    R"("google_id":null,"id":null,"id_stats":0,"last_login":null,"name":null,"player_id":null,)"
    R"("puppies":null,"stats":null,"updated_at":"0001-01-01T00:00:00Z"})";

// The common members' roster of one full link, as bodies send it.
const std::string FULL_ROSTER_MEMBER =
    R"("roster":"[{\"id\":17,\"id_player\":\"device-1\",\"id_puppy\":3,\"unlocked\":2,)"
    R"(\"created_at\":\"2026-05-06 07:08:09\",\"updated_at\":\"2026-05-06 07:08:10\",\"info\":{\"id\":3,)"
    R"(\"name\":\"Bïx \\\"the\\\" \\\\ 🐶\\t\\u0001\",\"image\":\"pups/bix.png\",\"created_at\":null,)"
    R"(\"updated_at\":\"2025-01-01 00:00:00\"},\"puppy_exp\":250,\"puppy_level\":2}]")";
// The full unlock body as the text member of a queued action.
const std::string FULL_UNLOCK_DATA =
    R"("{\"apple_id\":\"\",\"avatar_url\":\"https://example.org/a.png\",\"email\":\"ada@example.org\",)"
    R"(\"google_id\":\"g-1\",\"name\":\"Bïx \\\"the\\\" \\\\ 🐶\\t\\u0001\",\"paid_apples\":200,)"
    R"(\"player_id\":\"device-1\",\"roster\":\"[{\\\"id\\\":17,\\\"id_player\\\":\\\"device-1\\\",)"
    R"(\\\"id_puppy\\\":3,\\\"unlocked\\\":2,\\\"created_at\\\":\\\"2026-05-06 07:08:09\\\",)"
    R"(\\\"updated_at\\\":\\\"2026-05-06 07:08:10\\\",\\\"info\\\":{\\\"id\\\":3,)"
    R"(\\\"name\\\":\\\"Bïx \\\\\\\"the\\\\\\\" \\\\\\\\ 🐶\\\\t\\\\u0001\\\",)"
    R"(\\\"image\\\":\\\"pups/bix.png\\\",\\\"created_at\\\":null,)"
    R"(\\\"updated_at\\\":\\\"2025-01-01 00:00:00\\\"},\\\"puppy_exp\\\":250,\\\"puppy_level\\\":2}]\",)"
    R"(\"starter\":4,\"unlock\":2}")";

// The text is produced by a callable, so the writer runs inside the test's loop, under the trace
// of the case's name, and not while the table is being built. The expected text is compared byte
// for byte, so member order, escapes and spacing all count.
struct WriteCase {
    const char* name;
    std::function<std::string()> write;
    std::string expected;
};

} // namespace

// Two member orders are at work. WriteLinkList, WriteRoster, WritePuppiesDict and WriteQueue keep
// the order of the record, so a link starts with "id". WriteBody, ToJson and json(...) sort by
// name, as nlohmann's default object type does, so the same link starts with "created_at". Moving
// a record from one way of writing to the other would keep its meaning but change the bytes.
TEST(RecordForms, WrittenTextsAreTheOnesEarlierBuildsWrote) {
    const WriteCase cases[] = {
        {"empty link list", [] { return WriteLinkList({}); }, R"([])"},
        {"default link", [] { return WriteLinkList({VDPuppyLink{}}); }, "[" + DEFAULT_LINK + "]"},
        {"links in list order",
         [] {
             // The list keeps the order it was given. FullLink has id 17 and EdgeLink the lowest
             // possible id, so sorting by id would swap them and fail the case.
             return WriteLinkList({FullLink(), EdgeLink()});
         },
         "[" + FULL_LINK + "," + EDGE_LINK + "]"},
        {"empty roster", [] { return WriteRoster({}); }, R"([])"},
        {"roster in index order",
         [] {
             // The entries are handed over as 9, then -2, and come out by rising index: the full
             // link at -2 first, then the edge link at 9. The indexes themselves aren't written,
             // so the text equals that of the plain list above.
             return WriteRoster({{9, EdgeLink()}, {-2, FullLink()}});
         },
         "[" + FULL_LINK + "," + EDGE_LINK + "]"},
        {"empty puppies", [] { return WritePuppiesDict({}); }, R"({})"},
        {"puppies in index order",
         [] {
             // Order follows the number, not its text: -1, 2, 10. Sorted as text, "10" would come
             // before "2". The key is the index in the map and not the link's own IdPuppy, so
             // FullLink, whose id_puppy is 3, stands under "10".
             return WritePuppiesDict({{10, FullLink()}, {-1, VDPuppyLink{}}, {2, EdgeLink()}});
         },
         R"({"-1":)" + DEFAULT_LINK + R"(,"2":)" + EDGE_LINK + R"(,"10":)" + FULL_LINK + "}"},
        {"empty queue", [] { return WriteQueue({}); }, R"([])"},
        {"queue",
         [] {
             // The default action shows which members can be missing: Id, URL, Data and SentDate
             // become null, while CreatedAt has no null state and is written as the first date,
             // "0001-01-01T00:00:00Z".
             return WriteQueue({FullAction(), VDPendingAction{}});
         },
         R"([{"Id":"S638712345678901234\t1","URL":"players/starter","Data":)" + FULL_UNLOCK_DATA +
             R"(,"CreatedAt":"2026-12-23T20:01:02.0005Z","SentDate":"2026-12-23T20:01:03Z"},{"Id":null,"URL":null,)"
             R"("Data":null,"CreatedAt":"0001-01-01T00:00:00Z","SentDate":null}])"},
        {"bare common body", [] { return WriteBody(BaseRequest{}); }, R"({})"},
        {"full common body", [] { return WriteBody(WithCommonMembers(BaseRequest{})); },
         R"({"apple_id":"","avatar_url":"https://example.org/a.png","email":"ada@example.org","google_id":"g-1",)"
         R"("name":"Bïx \"the\" \\ 🐶\t\u0001","player_id":"device-1",)" +
             FULL_ROSTER_MEMBER + "}"},
        {"bare unlock body", [] { return WriteBody(StarterRequest{}); }, R"({"paid_apples":0,"starter":0,"unlock":0})"},
        {"full unlock body", [] { return WriteBody(FullStarter()); },
         R"({"apple_id":"","avatar_url":"https://example.org/a.png","email":"ada@example.org","google_id":"g-1",)"
         R"("name":"Bïx \"the\" \\ 🐶\t\u0001","paid_apples":200,"player_id":"device-1",)" +
             FULL_ROSTER_MEMBER + R"(,"starter":4,"unlock":2})"},
        {"bare result body", [] { return WriteBody(GameResultRequest{}); },
         R"({"history":{"apple":0,"gained_exp":0,"game_state":0,"game_time":0,"golden_apple":0,"id_puppy":0,)"
         R"("tag":"RESULT"}})"},
        {"full result body", [] { return WriteBody(FullResult()); },
         R"({"apple_id":"","avatar_url":"https://example.org/a.png","email":"ada@example.org","google_id":"g-1",)"
         R"("history":{"apple":30,"gained_exp":130,"game_ends_at":"2026-01-01 10:01:35",)"
         R"("game_starts_at":"2026-01-01 10:00:00","game_state":2,"game_time":95,"golden_apple":1,"id_puppy":2,)"
         R"("level_seed":"-1234567","tag":"RESULT"},"name":"Bïx \"the\" \\ 🐶\t\u0001","player_id":"device-1",)" +
             FULL_ROSTER_MEMBER + "}"},
        {"history body on its own", [] { return WriteBody(WithCommonMembers(FullHistory())); },
         R"({"apple":30,"apple_id":"","avatar_url":"https://example.org/a.png","email":"ada@example.org",)"
         R"("gained_exp":130,"game_ends_at":"2026-01-01 10:01:35","game_starts_at":"2026-01-01 10:00:00",)"
         R"("game_state":2,"game_time":95,"golden_apple":1,"google_id":"g-1","id_puppy":2,)"
         R"("level_seed":"-1234567","name":"Bïx \"the\" \\ 🐶\t\u0001","player_id":"device-1",)" +
             FULL_ROSTER_MEMBER + R"(,"tag":"RESULT"})"},
        {"result whose history has common members",
         [] {
             // The reverse of FullResult: here the history has the common members and the request
             // has none. They must be written inside "history", and the outer body must hold
             // nothing else, since its own unset members are left out.
             GameResultRequest request;
             request.History = WithCommonMembers(FullHistory());
             // Has to follow the assignment above, which brings in a history with its "RESULT"
             // tag. Once cleared, the tag is left out of the body like any other null member.
             request.History.Tag.reset();
             return WriteBody(request);
         },
         R"({"history":{"apple":30,"apple_id":"","avatar_url":"https://example.org/a.png",)"
         R"("email":"ada@example.org","gained_exp":130,"game_ends_at":"2026-01-01 10:01:35",)"
         R"("game_starts_at":"2026-01-01 10:00:00","game_state":2,"game_time":95,"golden_apple":1,)"
         R"("google_id":"g-1","id_puppy":2,"level_seed":"-1234567","name":"Bïx \"the\" \\ 🐶\t\u0001",)"
         R"("player_id":"device-1",)" +
             FULL_ROSTER_MEMBER + "}}"},
        {"bare unlock members, nulls kept", [] { return StarterRequest{}.ToJson().dump(); },
         R"({"apple_id":null,"avatar_url":null,"email":null,"google_id":null,"name":null,"paid_apples":0,)"
         R"("player_id":null,"roster":null,"starter":0,"unlock":0})"},
        {"full result members, nulls kept", [] { return FullResult().ToJson().dump(); },
         R"({"apple_id":"","avatar_url":"https://example.org/a.png","email":"ada@example.org","google_id":"g-1",)"
         R"("history":{"apple":30,"apple_id":null,"avatar_url":null,"email":null,"gained_exp":130,)"
         R"("game_ends_at":"2026-01-01 10:01:35","game_starts_at":"2026-01-01 10:00:00","game_state":2,)"
         R"("game_time":95,"golden_apple":1,"google_id":null,"id_puppy":2,"level_seed":"-1234567","name":null,)"
         R"("player_id":null,"roster":null,"tag":"RESULT"},"name":"Bïx \"the\" \\ 🐶\t\u0001",)"
         R"("player_id":"device-1",)" +
             FULL_ROSTER_MEMBER + "}"},
        {"default player", [] { return json(VDAPIPlayers{}).dump(); }, DEFAULT_PLAYER},
        {"full player", [] { return json(FullPlayer()).dump(); },
         R"({"apple_id":"a-1","avatar_url":"https://example.org/a.png","created_at":"2025-01-01T00:00:00Z",)"
         R"("email":"","google_id":"g-1","id":"12","id_stats":8,"last_login":"2026-01-01 10:00:00",)"
         R"("name":"Bïx \"the\" \\ 🐶\t\u0001","player_id":"device-1","puppies":[{"created_at":"2026-05-06 07:08:09",)"
         R"("id":17,"id_player":"device-1","id_puppy":3,"info":{"created_at":null,"id":3,"image":"pups/bix.png",)"
         R"("name":"Bïx \"the\" \\ 🐶\t\u0001","updated_at":"2025-01-01 00:00:00"},"puppy_exp":250,"puppy_level":2,)"
         R"("unlocked":2,"updated_at":"2026-05-06 07:08:10"},{"created_at":null,"id":0,"id_player":null,)"
         R"("id_puppy":0,"info":null,"puppy_exp":0,"puppy_level":0,"unlocked":0,"updated_at":null}],)"
         R"("stats":{"apple":120,"created_at":"2025-01-02T03:04:05Z","golden_apple":4,"id":8,"losed_game":6,)"
         R"("total_games":11,"updated_at":"2026-07-08T09:10:11.123Z","win_rate":45,"winned_game":5},)"
         R"("updated_at":"2025-02-01T00:00:00.0000005Z"})"},
        {"player with no links",
         [] {
             VDAPIPlayers player;
             // Creates a list with no links, written as "puppies":[]. A player whose list was
             // never set has "puppies":null instead, and the two must stay distinct.
             player.Puppies.emplace();
             // Stats that are present with nothing set are written as an object of zeros with both
             // dates at year 1, not as null.
             player.Stats = VDAPIStats{};
             return json(player).dump();
         },
         R"({"apple_id":null,"avatar_url":null,"created_at":"0001-01-01T00:00:00Z","email":null,"google_id":null,)"
         R"("id":null,"id_stats":0,"last_login":null,"name":null,"player_id":null,"puppies":[],"stats":{"apple":0,)"
         R"("created_at":"0001-01-01T00:00:00Z","golden_apple":0,"id":0,"losed_game":0,"total_games":0,)"
         R"("updated_at":"0001-01-01T00:00:00Z","win_rate":0,"winned_game":0},"updated_at":"0001-01-01T00:00:00Z"})"},
        {"stats", [] { return json(FullStats()).dump(); },
         R"({"apple":120,"created_at":"2025-01-02T03:04:05Z","golden_apple":4,"id":8,"losed_game":6,)"
         R"("total_games":11,"updated_at":"2026-07-08T09:10:11.123Z","win_rate":45,"winned_game":5})"},
        {"info", [] { return json(FullInfo()).dump(); },
         R"({"created_at":null,"id":3,"image":"pups/bix.png","name":"Bïx \"the\" \\ 🐶\t\u0001",)"
         R"("updated_at":"2025-01-01 00:00:00"})"},
        {"link", [] { return json(FullLink()).dump(); },
         R"({"created_at":"2026-05-06 07:08:09","id":17,"id_player":"device-1","id_puppy":3,)"
         R"("info":{"created_at":null,"id":3,"image":"pups/bix.png","name":"Bïx \"the\" \\ 🐶\t\u0001",)"
         R"("updated_at":"2025-01-01 00:00:00"},"puppy_exp":250,"puppy_level":2,"unlocked":2,)"
         R"("updated_at":"2026-05-06 07:08:10"})"},
        {"action", [] { return json(FullAction()).dump(); },
         R"({"CreatedAt":"2026-12-23T20:01:02.0005Z","Data":)" + FULL_UNLOCK_DATA +
             R"(,"Id":"S638712345678901234\t1","SentDate":"2026-12-23T20:01:03Z","URL":"players/starter"})"},
        {"bytes that are not UTF-8",
         [] {
             VDPuppyLink link;
             // The byte 0xff never occurs in UTF-8, and 0xc3 opens a two-byte character that the
             // text ends before completing. Each is replaced by one U+FFFD, so "Ad" is followed by
             // two of them. With its default settings nlohmann's dump throws on such bytes, so a
             // writer switched to a plain dump() would fail here.
             link.IdPlayer = "Ad\xff\xc3";
             return WriteLinkList({link});
         },
         R"([{"id":0,"id_player":"Ad��","id_puppy":0,"unlocked":0,"created_at":null,"updated_at":null,"info":null,)"
         R"("puppy_exp":0,"puppy_level":0}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An EXPECT, not an ASSERT, so a text that differs doesn't hide the cases after it.
        EXPECT_EQ(c.write(), c.expected);
    }
}

namespace {
// The four helpers turn a text into a record and the record back into text, so a case can compare
// strings without needing equality on the records. Defaults become visible that way, and an
// exception from reading passes straight through to the test. The dictionary's own reader gets the
// raw text, which is why an empty string can be accepted here and give {}.
std::string PuppiesReadBack(const std::string& text) { return WritePuppiesDict(ReadPuppiesDict(text)); }
std::string QueueReadBack(const std::string& text) { return WriteQueue(ReadQueue(text)); }
// Goes through nlohmann's parser first, so the text must be valid JSON before the player's
// conversion sees it. The result is sorted by name, as in DEFAULT_PLAYER.
std::string PlayerReadBack(const std::string& text) { return json(json::parse(text).get<VDAPIPlayers>()).dump(); }
// The link is wrapped in a list of one for writing, so the brackets in the expected texts come
// from here and not from the input. That is why the input "[]" gives a list holding one default
// link and not an empty list.
std::string LinkReadBack(const std::string& text) { return WriteLinkList({json::parse(text).get<VDPuppyLink>()}); }

// A plain function pointer selects the reader, so a single table can hold the cases of all four.
// The input doubles as the trace text when a case fails.
struct ReadCase {
    std::string (*readBack)(const std::string&);
    const char* input;
    /// The record read, written again; nullopt when the text is refused.
    std::optional<std::string> expected;
};
} // namespace

// The readers differ in strictness. A puppies entry must be an object, and its key a whole
// integer: "007" and "+4" become 7 and 4, while "" and "3x" are refused. A queued action needs a
// CreatedAt in the form with a T, but a player's date that can't be read falls back to year 1. A
// player or a link read from something that isn't an object, such as 5 or [1], takes its defaults.
TEST(RecordForms, ReadersAcceptWhatEarlierBuildsAcceptedAndRefuseTheRest) {
    // Numbers are converted, not checked for range: 2.9 gives 2, -7.5 gives -7, true gives 1, and
    // 4294967297, which is 2^32 + 1, gives 1 in 32 bits. A number in quotes is refused. A player's
    // id may be text or an integer, and 41 becomes "41"; the integer passes through a signed
    // 64-bit value, so 18446744073709551615 becomes "-1". For "info" and "stats", null means
    // absent, while a value of a wrong type such as 5 gives an empty record.
    const ReadCase cases[] = {
        {PuppiesReadBack, "", R"({})"},
        {PuppiesReadBack, R"({"3":{}})", R"({"3":)" + DEFAULT_LINK + "}"},
        {PuppiesReadBack,
         R"({"3":{"id":null,"id_player":null,"id_puppy":null,"unlocked":null,"created_at":null,"updated_at":null,)"
         R"("info":null,"puppy_exp":null,"puppy_level":null}})",
         R"({"3":)" + DEFAULT_LINK + "}"},
        {PuppiesReadBack, R"({"3":{"puppy_level":4,"id_puppy":3,"extra":[1,{"a":2}],"info":{"more":true,"id":4}}})",
         R"({"3":{"id":0,"id_player":null,"id_puppy":3,"unlocked":0,"created_at":null,"updated_at":null,)"
         R"("info":{"id":4,"name":null,"image":null,"created_at":null,"updated_at":null},"puppy_exp":0,)"
         R"("puppy_level":4}})"},
        {PuppiesReadBack, R"({"3":{"id":2.9,"unlocked":true,"puppy_exp":-7.5,"puppy_level":4294967297}})",
         R"({"3":{"id":2,"id_player":null,"id_puppy":0,"unlocked":1,"created_at":null,"updated_at":null,"info":null,)"
         R"("puppy_exp":-7,"puppy_level":1}})"},
        {PuppiesReadBack, R"({"1":{"info":5},"2":{"info":"x"},"3":{"info":[1]},"4":{"info":{}}})",
         R"({"1":{"id":0,"id_player":null,"id_puppy":0,"unlocked":0,"created_at":null,"updated_at":null,)"
         R"("info":{"id":0,"name":null,"image":null,"created_at":null,"updated_at":null},"puppy_exp":0,)"
         R"("puppy_level":0},"2":{"id":0,"id_player":null,"id_puppy":0,"unlocked":0,"created_at":null,)"
         R"("updated_at":null,"info":{"id":0,"name":null,"image":null,"created_at":null,"updated_at":null},)"
         R"("puppy_exp":0,"puppy_level":0},"3":{"id":0,"id_player":null,"id_puppy":0,"unlocked":0,"created_at":null,)"
         R"("updated_at":null,"info":{"id":0,"name":null,"image":null,"created_at":null,"updated_at":null},)"
         R"("puppy_exp":0,"puppy_level":0},"4":{"id":0,"id_player":null,"id_puppy":0,"unlocked":0,"created_at":null,)"
         R"("updated_at":null,"info":{"id":0,"name":null,"image":null,"created_at":null,"updated_at":null},)"
         R"("puppy_exp":0,"puppy_level":0}})"},
        {PuppiesReadBack, R"({"007":{"unlocked":1},"+4":{},"-5":{}})",
         R"({"-5":)" + DEFAULT_LINK + R"(,"4":)" + DEFAULT_LINK +
             R"(,"7":{"id":0,"id_player":null,"id_puppy":0,"unlocked":1,"created_at":null,"updated_at":null,)"
             R"("info":null,"puppy_exp":0,"puppy_level":0}})"},
        {PuppiesReadBack, R"({"3":{"id_player":"Bïx \ud83d\udc36"}})",
         R"({"3":{"id":0,"id_player":"Bïx 🐶","id_puppy":0,"unlocked":0,"created_at":null,"updated_at":null,)"
         R"("info":null,"puppy_exp":0,"puppy_level":0}})"},
        {PuppiesReadBack, R"({"3":{"id_player":5}})", std::nullopt},
        {PuppiesReadBack, R"({"3":{"info":{"name":1}}})", std::nullopt},
        {PuppiesReadBack, R"({"3":{"id":"1"}})", std::nullopt},
        {PuppiesReadBack, R"({"3":null})", std::nullopt},
        {PuppiesReadBack, R"({"3":[]})", std::nullopt},
        {PuppiesReadBack, R"({"":{}})", std::nullopt},
        {PuppiesReadBack, R"({"3x":{}})", std::nullopt},
        {PuppiesReadBack, "null", std::nullopt},
        {PuppiesReadBack, R"("{}")", std::nullopt},

        {QueueReadBack, "[]", "[]"},
        {QueueReadBack, R"([{"CreatedAt":"2026-01-01T00:00:00Z"}])",
         R"([{"Id":null,"URL":null,"Data":null,"CreatedAt":"2026-01-01T00:00:00Z","SentDate":null}])"},
        {QueueReadBack,
         R"([{"Extra":1,"SentDate":null,"Data":null,"URL":null,"Id":null,"CreatedAt":"2026-01-01T00:00:00"}])",
         R"([{"Id":null,"URL":null,"Data":null,"CreatedAt":"2026-01-01T00:00:00Z","SentDate":null}])"},
        {QueueReadBack,
         R"([{"Id":"S1\t2","URL":"players/session","Data":"{}","CreatedAt":"2026-01-01T00:00:00.1234567Z",)"
         R"("SentDate":"2026-01-02T00:00:00.5Z"}])",
         R"([{"Id":"S1\t2","URL":"players/session","Data":"{}","CreatedAt":"2026-01-01T00:00:00.1234567Z",)"
         R"("SentDate":"2026-01-02T00:00:00.5Z"}])"},
        {QueueReadBack, R"([{"CreatedAt":5}])", std::nullopt},
        {QueueReadBack, R"([{"CreatedAt":null}])", std::nullopt},
        {QueueReadBack, R"([{"CreatedAt":"2026-01-01 00:00:00"}])", std::nullopt},
        {QueueReadBack, R"([{"CreatedAt":"2026-01-01T00:00:00Z","SentDate":5}])", std::nullopt},
        {QueueReadBack, R"([{"CreatedAt":"2026-01-01T00:00:00Z","SentDate":""}])", std::nullopt},
        {QueueReadBack, R"([{"CreatedAt":"2026-01-01T00:00:00Z","Id":1}])", std::nullopt},
        {QueueReadBack, "[null]", std::nullopt},
        {QueueReadBack, "[[]]", std::nullopt},
        {QueueReadBack, R"({"0":{}})", std::nullopt},
        {QueueReadBack, R"("[]")", std::nullopt},

        {PlayerReadBack, "{}", DEFAULT_PLAYER},
        {PlayerReadBack, "[1]", DEFAULT_PLAYER},
        {PlayerReadBack, "5", DEFAULT_PLAYER},
        {PlayerReadBack, "null", DEFAULT_PLAYER},
        {PlayerReadBack, R"({"id":41})",
         R"({"apple_id":null,"avatar_url":null,"created_at":"0001-01-01T00:00:00Z","email":null,"google_id":null,)"
         R"("id":"41","id_stats":0,"last_login":null,"name":null,"player_id":null,"puppies":null,"stats":null,)"
         R"("updated_at":"0001-01-01T00:00:00Z"})"},
        {PlayerReadBack, R"({"id":-3})",
         R"({"apple_id":null,"avatar_url":null,"created_at":"0001-01-01T00:00:00Z","email":null,"google_id":null,)"
         R"("id":"-3","id_stats":0,"last_login":null,"name":null,"player_id":null,"puppies":null,"stats":null,)"
         R"("updated_at":"0001-01-01T00:00:00Z"})"},
        {PlayerReadBack, R"({"id":18446744073709551615})",
         R"({"apple_id":null,"avatar_url":null,"created_at":"0001-01-01T00:00:00Z","email":null,"google_id":null,)"
         R"("id":"-1","id_stats":0,"last_login":null,"name":null,"player_id":null,"puppies":null,"stats":null,)"
         R"("updated_at":"0001-01-01T00:00:00Z"})"},
        {PlayerReadBack, R"({"id":"abc","name":"Bïx","email":"","last_login":null,"extra":{"a":[]}})",
         R"({"apple_id":null,"avatar_url":null,"created_at":"0001-01-01T00:00:00Z","email":"","google_id":null,)"
         R"("id":"abc","id_stats":0,"last_login":null,"name":"Bïx","player_id":null,"puppies":null,"stats":null,)"
         R"("updated_at":"0001-01-01T00:00:00Z"})"},
        {PlayerReadBack, R"({"id":null})", DEFAULT_PLAYER},
        {PlayerReadBack, R"({"created_at":"2026-01-01 10:00:00","updated_at":5})", DEFAULT_PLAYER},
        {PlayerReadBack, R"({"created_at":"2026-01-01T10:00:00.5","updated_at":"2026-01-01T10:00:00Z"})",
         R"({"apple_id":null,"avatar_url":null,"created_at":"2026-01-01T10:00:00.5Z","email":null,"google_id":null,)"
         R"("id":null,"id_stats":0,"last_login":null,"name":null,"player_id":null,"puppies":null,"stats":null,)"
         R"("updated_at":"2026-01-01T10:00:00Z"})"},
        {PlayerReadBack, R"({"stats":5})",
         R"({"apple_id":null,"avatar_url":null,"created_at":"0001-01-01T00:00:00Z","email":null,"google_id":null,)"
         R"("id":null,"id_stats":0,"last_login":null,"name":null,"player_id":null,"puppies":null,"stats":{"apple":0,)"
         R"("created_at":"0001-01-01T00:00:00Z","golden_apple":0,"id":0,"losed_game":0,"total_games":0,)"
         R"("updated_at":"0001-01-01T00:00:00Z","win_rate":0,"winned_game":0},"updated_at":"0001-01-01T00:00:00Z"})"},
        {PlayerReadBack, R"({"stats":null,"puppies":null,"id_stats":null})", DEFAULT_PLAYER},
        {PlayerReadBack,
         R"({"id_stats":3,"stats":{"apple":3,"win_rate":50.5,"created_at":"bad","updated_at":null,"extra":{}}})",
         R"({"apple_id":null,"avatar_url":null,"created_at":"0001-01-01T00:00:00Z","email":null,"google_id":null,)"
         R"("id":null,"id_stats":3,"last_login":null,"name":null,"player_id":null,"puppies":null,"stats":{"apple":3,)"
         R"("created_at":"0001-01-01T00:00:00Z","golden_apple":0,"id":0,"losed_game":0,"total_games":0,)"
         R"("updated_at":"0001-01-01T00:00:00Z","win_rate":50,"winned_game":0},"updated_at":"0001-01-01T00:00:00Z"})"},
        {PlayerReadBack, R"({"puppies":[]})",
         R"({"apple_id":null,"avatar_url":null,"created_at":"0001-01-01T00:00:00Z","email":null,"google_id":null,)"
         R"("id":null,"id_stats":0,"last_login":null,"name":null,"player_id":null,"puppies":[],"stats":null,)"
         R"("updated_at":"0001-01-01T00:00:00Z"})"},
        {PlayerReadBack, R"({"puppies":[5,{"id_puppy":2,"info":null},{"id_puppy":3,"info":{"name":"n"}}]})",
         R"({"apple_id":null,"avatar_url":null,"created_at":"0001-01-01T00:00:00Z","email":null,"google_id":null,)"
         R"("id":null,"id_stats":0,"last_login":null,"name":null,"player_id":null,"puppies":[{"created_at":null,)"
         R"("id":0,"id_player":null,"id_puppy":0,"info":null,"puppy_exp":0,"puppy_level":0,"unlocked":0,)"
         R"("updated_at":null},{"created_at":null,"id":0,"id_player":null,"id_puppy":2,"info":null,"puppy_exp":0,)"
         R"("puppy_level":0,"unlocked":0,"updated_at":null},{"created_at":null,"id":0,"id_player":null,"id_puppy":3,)"
         R"("info":{"created_at":null,"id":0,"image":null,"name":"n","updated_at":null},"puppy_exp":0,)"
         R"("puppy_level":0,"unlocked":0,"updated_at":null}],"stats":null,"updated_at":"0001-01-01T00:00:00Z"})"},
        {PlayerReadBack, R"({"id":1.5})", std::nullopt},
        {PlayerReadBack, R"({"id":true})", std::nullopt},
        {PlayerReadBack, R"({"name":5})", std::nullopt},
        {PlayerReadBack, R"({"last_login":false})", std::nullopt},
        {PlayerReadBack, R"({"id_stats":"1"})", std::nullopt},
        {PlayerReadBack, R"({"stats":{"apple":"3"}})", std::nullopt},
        {PlayerReadBack, R"({"puppies":5})", std::nullopt},
        {PlayerReadBack, R"({"puppies":{}})", std::nullopt},
        {PlayerReadBack, R"({"puppies":[{"unlocked":"2"}]})", std::nullopt},

        {LinkReadBack, "[]", "[" + DEFAULT_LINK + "]"},
        {LinkReadBack, R"("text")", "[" + DEFAULT_LINK + "]"},
        {LinkReadBack, R"({"info":{"id":null,"name":null,"image":"i","created_at":"c","updated_at":null}})",
         R"([{"id":0,"id_player":null,"id_puppy":0,"unlocked":0,"created_at":null,"updated_at":null,"info":{"id":0,)"
         R"("name":null,"image":"i","created_at":"c","updated_at":null},"puppy_exp":0,"puppy_level":0}])"},
        {LinkReadBack, R"({"info":{"id":[]}})", std::nullopt},
        {LinkReadBack, R"({"created_at":{}})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        if (c.expected) {
            // Declared outside the macro so that the text is still there for the comparison after
            // the guarded statement.
            std::string back;
            // An unexpected refusal ends the whole test here, so the cases after it don't run; a
            // text that merely differs is reported by the next line and the loop goes on.
            ASSERT_NO_THROW(back = c.readBack(c.input));
            EXPECT_EQ(back, *c.expected);
        } else {
            // Any exception derived from std::exception counts as a refusal, whether it comes from
            // the JSON library or from a reader's own checks. The case fails if the text is read
            // without one, whatever record came out.
            EXPECT_THROW(c.readBack(c.input), std::exception);
        }
    }
}
