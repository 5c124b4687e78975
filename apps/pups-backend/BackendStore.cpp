/*
 * Applies client packets to the stored players and saves each answer under its packet id in the
 * same write, so a repeated packet gets the saved answer and changes nothing. Apply drives this:
 * Parse checks the body first, then the write looks up or claims the id, makes the endpoint's
 * changes, reads the player back as JSON and saves that text. A body that Parse refuses is kept as
 * a dead letter instead. When the engine allows one writer, writes go through a group commit and a
 * plain lookup of the id is enough; otherwise inserting the id makes rival servers wait. A pruning
 * thread, once started, deletes old ids until the destructor stops it.
 */
#include "BackendStore.h"

#include "RequestCheck.h"
#include "Schema.h"

#include <atomic>
#include <ctime>
#include <iostream>
#include <limits>
#include <set>
#include <vector>

namespace Pups::Backend {
using nlohmann::json;

namespace {
// A body the backend cannot use; it goes to the dead-letter table.
struct BadPacket {
    // Stored with the dead letter and also sent back to the client, so it names the faulty member
    // and never quotes the value.
    std::string Reason;
};

// One checked element of the roster. The two times stay the text the client sent; nothing here
// parses them as dates.
struct Link {
    std::int64_t IdPuppy = 0;
    std::int64_t Unlocked = 0;
    std::optional<std::string> CreatedAt;
    std::optional<std::string> UpdatedAt;
    std::int64_t Exp = 0;
    std::int64_t Level = 0;
};

// A body that passed Parse. An empty optional means the member was absent or null, and the stored
// value then stays as it is.
struct Request {
    std::string PlayerId;
    std::optional<std::string> GoogleId, AppleId, Email, Name, AvatarUrl;
    // No roster and an empty roster differ: the first leaves the puppies alone, the second deletes
    // them all in ReplaceRoster.
    std::optional<std::vector<Link>> Roster;
    std::optional<json> History;
    // Set for the unlock endpoint only; the code that dereferences it without a test runs for that
    // endpoint only.
    std::optional<std::int64_t> Starter;
    std::int64_t PaidApples = 0;
    std::int64_t Unlock = 0;
};

// Absent and null both give nullopt, while a value of another type condemns the whole packet. An
// empty text is returned as a value, so a caller that needs content must test for it.
std::optional<std::string> OptionalText(const json& object, const char* member) {
    const auto found = object.find(member);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw BadPacket{std::string("\"") + member + "\" is not a text"};
    std::string text = found->get<std::string>();
    // A database text cannot hold one everywhere; refusing it here keeps the
    // engines' answers the same.
    if (text.find('\0') != std::string::npos) throw BadPacket{std::string("\"") + member + "\" holds a zero character"};
    return text;
}

// Follows OptionalText for absent and null. A number written with a fraction, such as 1.0, is
// refused too, because the JSON library reads it as floating point.
std::optional<std::int64_t> OptionalInt(const json& object, const char* member) {
    const auto found = object.find(member);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_number_integer()) throw BadPacket{std::string("\"") + member + "\" is not an integer"};
    const auto value = found->get<std::int64_t>();
    // The bounds are those of 32 bits although the result is 64 bits wide: 2147483647 passes and
    // 2147483648 is refused.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw BadPacket{std::string("\"") + member + "\" is out of range"};
    return value;
}

// Here null counts as missing, since OptionalInt gives nullopt for both.
std::int64_t RequiredInt(const json& object, const char* member) {
    const auto value = OptionalInt(object, member);
    if (!value) throw BadPacket{std::string("\"") + member + "\" is missing"};
    return *value;
}

// The roster arrives as a text that itself holds JSON, so it is parsed a second time here. One bad
// element refuses the whole packet, not just that element.
std::vector<Link> ParseRoster(const std::string& text) {
    const json roster = json::parse(text, nullptr, false);
    if (roster.is_discarded() || !roster.is_array()) throw BadPacket{"\"roster\" is not the text of a JSON array"};
    std::vector<Link> links;
    for (const auto& item : roster) {
        if (!item.is_object()) throw BadPacket{"a \"roster\" element is not an object"};
        Link link;
        link.IdPuppy = RequiredInt(item, "id_puppy");
        link.Unlocked = RequiredInt(item, "unlocked");
        if (link.Unlocked < 0 || link.Unlocked > 2) throw BadPacket{"\"unlocked\" is not 0, 1 or 2"};
        link.CreatedAt = OptionalText(item, "created_at");
        link.UpdatedAt = OptionalText(item, "updated_at");
        // An element without experience or level means 0, and ReplaceRoster writes that 0 over
        // whatever was stored.
        link.Exp = OptionalInt(item, "puppy_exp").value_or(0);
        link.Level = OptionalInt(item, "puppy_level").value_or(0);
        links.push_back(std::move(link));
    }
    return links;
}

// Checks the whole body before anything is written, so a bad packet
// changes nothing but the dead-letter table.
Request Parse(Endpoint endpoint, const std::string& body) {
    // The last argument turns parse exceptions off: broken JSON comes back as a discarded value
    // and becomes a BadPacket, the one type Apply catches around this call.
    const json object = json::parse(body, nullptr, false);
    if (object.is_discarded()) throw BadPacket{"the body is not JSON"};
    if (!object.is_object()) throw BadPacket{"the body is not a JSON object"};
    Request request;
    const auto playerId = OptionalText(object, "player_id");
    // An empty id is treated like a missing one, so no player row is ever created under an empty
    // name.
    if (!playerId || playerId->empty()) throw BadPacket{"\"player_id\" is missing"};
    request.PlayerId = *playerId;
    request.GoogleId = OptionalText(object, "google_id");
    request.AppleId = OptionalText(object, "apple_id");
    request.Email = OptionalText(object, "email");
    request.Name = OptionalText(object, "name");
    request.AvatarUrl = OptionalText(object, "avatar_url");
    if (const auto roster = OptionalText(object, "roster")) request.Roster = ParseRoster(*roster);

    // Only this endpoint reads the game result; on the others a "history" member is ignored, not
    // refused.
    if (endpoint == Endpoint::ClientMe) {
        const auto history = object.find("history");
        if (history != object.end() && !history->is_null()) {
            if (!history->is_object()) throw BadPacket{"\"history\" is not an object"};
            // AddGameResult reads these three members with no checks of its own, so they must be
            // proved present and in range here.
            const auto state = RequiredInt(*history, "game_state");
            if (state != 1 && state != 2) throw BadPacket{"\"game_state\" is not 1 or 2"};
            if (RequiredInt(*history, "apple") < 0 || RequiredInt(*history, "golden_apple") < 0)
                throw BadPacket{"negative apples in \"history\""};
            // The whole object is kept, including members not checked above, because the history
            // table stores the complete record.
            request.History = *history;
        }
    }
    if (endpoint == Endpoint::Unlock) {
        request.Starter = RequiredInt(object, "starter");
        request.Unlock = RequiredInt(object, "unlock");
        if (request.Unlock < 0 || request.Unlock > 2) throw BadPacket{"\"unlock\" is not 0, 1 or 2"};
        // A missing price means a free unlock. A negative one must not pass, since UnlockPuppy
        // subtracts the price and would then add apples.
        request.PaidApples = OptionalInt(object, "paid_apples").value_or(0);
        if (request.PaidApples < 0) throw BadPacket{"\"paid_apples\" is negative"};
    }
    return request;
}

// A database text holds UTF-8 only (PostgreSQL refuses anything else), and
// no zero character.
bool StorableText(std::string_view text) {
    // Takes one code point per turn. E2 82 AC, for example, starts with code 2, grows to 0x82 and
    // then to 0x20AC, which is at least the 0x800 a three-byte form needs, so it passes and i
    // moves on by 3.
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0) return false;
        if (byte < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        // The lead bytes C0 and C1 are left out because they could only begin overlong forms, and
        // those above F4 because they lie past the last code point.
        if (byte >= 0xc2 && byte <= 0xdf) {
            length = 2;
            code = byte & 0x1f;
        } else if (byte >= 0xe0 && byte <= 0xef) {
            length = 3;
            code = byte & 0x0f;
        } else if (byte >= 0xf0 && byte <= 0xf4) {
            length = 4;
            code = byte & 0x07;
        } else
            return false;
        // A sequence cut off by the end of the text is refused here, before the loop below could
        // read beyond it.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            code = (code << 6) | (next & 0x3f);
        }
        // Overlong forms, surrogates and past the last code point.
        static constexpr char32_t LEAST[] = {0, 0, 0x80, 0x800, 0x10000};
        // The sequence length indexes LEAST, whose first two entries are never used. E0 80 80
        // gives 0, below 0x800, and is refused as overlong; ED A0 80 gives 0xD800, a surrogate.
        if (code < LEAST[length] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) return false;
        i += length;
    }
    return true;
}

// Finds the player even in a body that Parse refused, so that DeletePlayer can later remove that
// player's dead letters. It throws no BadPacket: whatever does not fit gives nullopt.
std::optional<std::string> PlayerIdOf(const std::string& body) {
    const json object = json::parse(body, nullptr, false);
    if (object.is_object()) {
        const auto found = object.find("player_id");
        if (found != object.end() && found->is_string() && found->get<std::string>().find('\0') == std::string::npos)
            return found->get<std::string>();
    }
    return std::nullopt;
}

json TextOrNull(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

// Splits a time into UTC calendar parts and the rest of the second in ticks of 100 nanoseconds,
// from 0 to 9999999.
std::tm UtcParts(std::chrono::system_clock::time_point time, std::int64_t& ticks) {
    // Rounds down, not toward zero, so the ticks stay positive even for a time before 1970.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    ticks = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(time - seconds)
                .count();
    const std::time_t t = std::chrono::system_clock::to_time_t(seconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    return parts;
}

using Time = std::chrono::system_clock::time_point;

// The array is indexed by the enumerator's number, so its order must follow Endpoint, and a new
// endpoint needs an entry here.
const char* PathOf(Endpoint endpoint) {
    static const char* const paths[] = {"players/session", "players/client/me", "players/client/me/unlock",
                                        "players/client/me/delete"};
    return paths[static_cast<int>(endpoint)];
}

// Whole seconds since 1970: packets store their time as a number so that PrunePackets can compare
// it with its cutoff.
std::int64_t UnixTime(Time time) { return static_cast<std::int64_t>(std::chrono::system_clock::to_time_t(time)); }

// Looks at the id alone. The same id sent with another body or to another endpoint still gets the
// first answer, and a packet without an id is never seen as a repeat.
std::optional<Answer> StoredAnswer(Connection& db, const std::string& packetId) {
    if (packetId.empty()) return std::nullopt;
    const Rows seen = db.Run("SELECT status, answer FROM packets WHERE packet_id = $1", {packetId});
    if (seen.Empty()) return std::nullopt;
    return Answer{static_cast<int>(seen.Int(0, 0)), seen.Text(0, 1), true, false};
}

// Holds the packet id for this transaction, or gives the answer of the one
// that held it first. A second server with the same id waits here until the
// first one's transaction ends.
std::optional<Answer> ClaimPacket(Connection& db, const std::string& packetId, const char* path, Time now) {
    if (packetId.empty()) return std::nullopt;
    // Status 0 and the empty answer only hold the place until RememberAnswer fills them in within
    // the same transaction, so no other transaction reads them as a finished answer.
    const Rows claimed = db.Run(R"sql(
            INSERT INTO packets(packet_id, path, status, answer, received_at) VALUES($1, $2, 0, '', $3)
            ON CONFLICT(packet_id) DO NOTHING)sql",
                                {packetId, path, UnixTime(now)});
    // One changed row means the id is ours; a conflict changes none, and the answer already stored
    // is then read.
    if (claimed.Changes > 0) return std::nullopt;
    if (auto seen = StoredAnswer(db, packetId)) return seen;
    // Pruned between the two statements: start over and take it anew.
    throw StorageConflict("packet " + packetId + " went while it was read");
}

void RememberAnswer(Connection& db, const std::string& packetId, const Answer& answer,
                    const std::optional<std::string>& playerId) {
    // A packet without an id was never claimed, so there is no row to fill.
    if (packetId.empty()) return;
    // The player id is stored beside the answer so that DeletePlayer can find the row and erase
    // what it holds.
    db.Run("UPDATE packets SET status = $2, answer = $3, player_id = $4 WHERE packet_id = $1",
           {packetId, std::int64_t{answer.Status}, answer.Body, Text(playerId)});
}

// Only under a write lock no other writer shares: nobody can have stored the
// id since StoredAnswer found none.
void KeepAnswer(Connection& db, const std::string& packetId, const char* path, const Answer& answer,
                const std::optional<std::string>& playerId, Time now) {
    if (packetId.empty()) return;
    // Has no conflict clause on purpose: the lookup in the same write already found no such id, so
    // the insert can be a plain one.
    db.Run(R"sql(
            INSERT INTO packets(packet_id, path, status, answer, received_at, player_id)
            VALUES($1, $2, $3, $4, $5, $6))sql",
           {packetId, path, std::int64_t{answer.Status}, answer.Body, UnixTime(now), Text(playerId)});
}

// The client's queue must move on, so the body is kept here and the answer
// is a success.
Answer KeepDeadLetter(Connection& db, const std::string& packetId, const char* path, const std::string& body,
                      const std::string& reason, Time now) {
    const auto playerId = PlayerIdOf(body);
    // The body goes in as bytes because it may not be valid text at all, and an empty packet id is
    // stored as null.
    db.Run(R"sql(
            INSERT INTO dead_letters(packet_id, path, player_id, body, reason, received_at)
            VALUES($1, $2, $3, $4, $5, $6))sql",
           {packetId.empty() ? Param(nullptr) : Param(packetId), path, Text(playerId), Blob{body}, reason,
            FormatIsoTime(now)});
    Answer answer;
    answer.DeadLetter = true;
    answer.Body = json{{"dead_letter", true}, {"reason", reason}}.dump();
    return answer;
}

// Deleting a player who is not there still succeeds and reports "deleted" as false. The answer to
// the delete packet itself is saved by Apply after this returns, so the erasing update below does
// not overwrite it.
std::string DeletePlayer(Connection& db, const std::string& playerId) {
    db.Run("DELETE FROM dead_letters WHERE player_id = $1", {playerId});
    const bool deleted = db.Run("DELETE FROM players WHERE player_id = $1", {playerId}).Changes > 0;
    // The answers kept for repeated packets hold the player's record (name,
    // e-mail): the packets stay, so repeats are still recognised, without it.
    db.Run("UPDATE packets SET answer = $1 WHERE player_id = $2",
           {json{{"player_id", playerId}, {"erased", true}}.dump(), playerId});
    return json{{"deleted", deleted}, {"player_id", playerId}}.dump();
}

// Creates the player on first sight; members not sent keep their stored value.
std::int64_t UpsertPlayer(Connection& db, const Request& request, const std::string& iso) {
    // A null in the request falls through coalesce to the stored value, so a client can replace a
    // name but not clear it. For a known player only updated_at moves, not created_at or the stats
    // times, and RETURNING gives the row id in both cases.
    return db
        .Run(R"sql(
            INSERT INTO players(player_id, name, avatar_url, email, google_id, apple_id,
                                created_at, updated_at, stats_created_at, stats_updated_at)
            VALUES($1, $2, $3, $4, $5, $6, $7, $7, $7, $7)
            ON CONFLICT(player_id) DO UPDATE SET
                name = coalesce(excluded.name, players.name),
                avatar_url = coalesce(excluded.avatar_url, players.avatar_url),
                email = coalesce(excluded.email, players.email),
                google_id = coalesce(excluded.google_id, players.google_id),
                apple_id = coalesce(excluded.apple_id, players.apple_id),
                updated_at = excluded.updated_at
            RETURNING id)sql",
             {request.PlayerId, Text(request.Name), Text(request.AvatarUrl), Text(request.Email),
              Text(request.GoogleId), Text(request.AppleId), iso})
        .Int(0, 0);
}

// The roster is the whole list: links it does not name go.
void ReplaceRoster(Connection& db, std::int64_t player, const std::vector<Link>& roster) {
    std::set<std::int64_t> kept;
    // If the roster names a puppy twice, the later element wins, because the second insert hits
    // the conflict and overwrites the first.
    for (const Link& link : roster) {
        kept.insert(link.IdPuppy);
        db.Run(R"sql(
                INSERT INTO puppies(player, id_puppy, unlocked, created_at, updated_at, puppy_exp, puppy_level)
                VALUES($1, $2, $3, $4, $5, $6, $7)
                ON CONFLICT(player, id_puppy) DO UPDATE SET
                    unlocked = excluded.unlocked, created_at = excluded.created_at,
                    updated_at = excluded.updated_at, puppy_exp = excluded.puppy_exp,
                    puppy_level = excluded.puppy_level)sql",
               {player, link.IdPuppy, link.Unlocked, Text(link.CreatedAt), Text(link.UpdatedAt), link.Exp, link.Level});
    }
    // With puppies 1, 2 and 3 stored and a roster of 1 and 3, the loop below deletes 2.
    const Rows existing = db.Run("SELECT id_puppy FROM puppies WHERE player = $1", {player});
    for (std::size_t row = 0; row < existing.Size(); ++row)
        if (!kept.count(existing.Int(row, 0)))
            db.Run("DELETE FROM puppies WHERE player = $1 AND id_puppy = $2", {player, existing.Int(row, 0)});
}

void AddGameResult(Connection& db, std::int64_t player, const json& history, const std::string& iso) {
    // Parse lets only 1 and 2 through, so anything but a win here is a loss.
    const bool won = history["game_state"].get<int>() == 1;
    db.Run("INSERT INTO history(player, record, received_at) VALUES($1, $2, $3)", {player, history.dump(), iso});
    // The right-hand sides see the row as it was before the update, which is why win_rate adds
    // this game again by itself. With 2 wins in 3 games, another win gives 300 / 4 = 75 and a loss
    // 200 / 4 = 50.
    db.Run(R"sql(
            UPDATE players SET
                apple = apple + $2, golden_apple = golden_apple + $3,
                winned_game = winned_game + $4, losed_game = losed_game + $5,
                total_games = total_games + 1,
                win_rate = ((winned_game + $4) * 100) / (total_games + 1),
                stats_updated_at = $6
            WHERE id = $1)sql",
           {player, history["apple"].get<std::int64_t>(), history["golden_apple"].get<std::int64_t>(),
            std::int64_t{won ? 1 : 0}, std::int64_t{won ? 0 : 1}, iso});
}

// What an unlock may spend. The default, no player and 0 apples, also serves the other endpoints,
// whose price is 0 and so never exceeds it.
struct Wallet {
    std::optional<std::int64_t> Player;
    std::int64_t Apples = 0;
};

// The player's stored apples, its row locked until the transaction ends so
// that two unlocks cannot both spend the same apples.
Wallet LockWallet(Connection& db, const std::string& playerId) {
    const Rows rows = db.Run(
        std::string("SELECT id, apple FROM players WHERE player_id = $1") + std::string(db.ForUpdate()), {playerId});
    // An unknown player has 0 apples: a free unlock goes on and creates the player, while a paid
    // one is refused.
    if (rows.Empty()) return {};
    return {rows.Int(0, 0), rows.Int(0, 1)};
}

// The caller must have compared the price with LockWallet's apples in the same transaction; the
// subtraction below has no check of its own. A puppy without a link gets one with no experience.
void UnlockPuppy(Connection& db, std::int64_t player, const Request& request, const std::string& iso,
                 const std::string& plain) {
    // The link keeps the experience the roster gave it; only its state changes.
    db.Run(R"sql(
            INSERT INTO puppies(player, id_puppy, unlocked, created_at, updated_at, puppy_exp, puppy_level)
            VALUES($1, $2, $3, $4, $4, 0, 0)
            ON CONFLICT(player, id_puppy) DO UPDATE SET
                unlocked = excluded.unlocked, updated_at = excluded.updated_at)sql",
           {player, *request.Starter, request.Unlock, plain});
    db.Run("UPDATE players SET apple = apple - $2, stats_updated_at = $3 WHERE id = $1",
           {player, request.PaidApples, iso});
}

// Every endpoint but delete: the common members, then what the endpoint adds.
std::int64_t UpdatePlayer(Connection& db, Endpoint endpoint, const Request& request, Time now) {
    // Both texts come from the same moment: the first is for the player and history times, the
    // second for the last login and the puppy's times.
    const std::string iso = FormatIsoTime(now);
    const std::string plain = FormatPlainTime(now);
    // Comes first because the steps below need the row id, which a new player only gets here.
    const std::int64_t player = UpsertPlayer(db, request, iso);
    if (endpoint == Endpoint::Session) db.Run("UPDATE players SET last_login = $1 WHERE id = $2", {plain, player});
    if (request.Roster) ReplaceRoster(db, player, *request.Roster);
    if (request.History) AddGameResult(db, player, *request.History, iso);
    // Must follow the roster: ReplaceRoster would otherwise delete the new link or put its old
    // state back.
    if (endpoint == Endpoint::Unlock) UnlockPuppy(db, player, request, iso, plain);
    return player;
}

// Gives JSON null when there is no row, which Apply sends as the text null. Called after the
// changes in the same transaction, it shows the values just written.
json PlayerRecord(Connection& db, std::optional<std::int64_t> rowId, bool withHistory) {
    if (!rowId) return nullptr;
    const Rows row = db.Run(R"sql(
            SELECT id, name, avatar_url, email, player_id, google_id, apple_id, last_login, created_at, updated_at,
                   apple, golden_apple, winned_game, losed_game, win_rate, total_games, stats_created_at, stats_updated_at
            FROM players WHERE id = $1)sql",
                            {*rowId});
    if (row.Empty()) return nullptr;
    // The stats are columns of the player row, so "id", "id_stats" and the id inside "stats" are
    // one number, but the outermost is sent as text and the other two as numbers.
    json record = {
        {"id", row.Text(0, 0)},
        {"name", TextOrNull(row.OptionalText(0, 1))},
        {"avatar_url", TextOrNull(row.OptionalText(0, 2))},
        {"email", TextOrNull(row.OptionalText(0, 3))},
        {"player_id", row.Text(0, 4)},
        {"google_id", TextOrNull(row.OptionalText(0, 5))},
        {"apple_id", TextOrNull(row.OptionalText(0, 6))},
        {"last_login", TextOrNull(row.OptionalText(0, 7))},
        {"created_at", row.Text(0, 8)},
        {"updated_at", row.Text(0, 9)},
        {"id_stats", row.Int(0, 0)},
        {"stats",
         {{"id", row.Int(0, 0)},
          {"apple", row.Int(0, 10)},
          {"golden_apple", row.Int(0, 11)},
          {"winned_game", row.Int(0, 12)},
          {"losed_game", row.Int(0, 13)},
          {"win_rate", row.Int(0, 14)},
          {"total_games", row.Int(0, 15)},
          {"created_at", row.Text(0, 16)},
          {"updated_at", row.Text(0, 17)}}},
    };
    const std::string& playerId = row.Text(0, 4);

    json puppies = json::array();
    const Rows links = db.Run(R"sql(
            SELECT id, id_puppy, unlocked, created_at, updated_at, puppy_exp, puppy_level
            FROM puppies WHERE player = $1 ORDER BY id_puppy)sql",
                              {*rowId});
    for (std::size_t i = 0; i < links.Size(); ++i)
        puppies.push_back({{"id", links.Int(i, 0)},
                           {"id_player", playerId},
                           {"id_puppy", links.Int(i, 1)},
                           {"unlocked", links.Int(i, 2)},
                           {"created_at", TextOrNull(links.OptionalText(i, 3))},
                           {"updated_at", TextOrNull(links.OptionalText(i, 4))},
                           {"info", nullptr},
                           {"puppy_exp", links.Int(i, 5)},
                           {"puppy_level", links.Int(i, 6)}});
    record["puppies"] = std::move(puppies);

    // Only Show asks for the history; answers to packets leave it out, so they do not grow with
    // the number of games played.
    if (withHistory) {
        json history = json::array();
        const Rows results = db.Run("SELECT record FROM history WHERE player = $1 ORDER BY id", {*rowId});
        for (std::size_t i = 0; i < results.Size(); ++i) history.push_back(ReadStoredRecord(results.Text(i, 0)));
        record["history"] = std::move(history);
    }
    return record;
}
} // namespace

// Writes UTC with up to seven decimals and drops trailing zeros: a quarter second is 2500000
// ticks, padded to ".2500000" and cut to ".25", so the time ends in ".25Z".
std::string FormatIsoTime(std::chrono::system_clock::time_point time) {
    std::int64_t ticks = 0;
    const std::tm parts = UtcParts(time, ticks);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    std::string result = text;
    // A whole second gets no fraction. Without this test the loop would strip ".0000000" down to a
    // lone point.
    if (ticks > 0) {
        char fraction[24];
        // Padding to seven digits keeps the place value: 500 ticks become ".0000500" and then
        // ".00005", not ".5".
        std::snprintf(fraction, sizeof fraction, ".%07lld", static_cast<long long>(ticks));
        std::string digits = fraction;
        while (digits.back() == '0') digits.pop_back();
        result += digits;
    }
    return result + "Z";
}

// UTC as well, but without a zone mark and with the fraction dropped.
std::string FormatPlainTime(std::chrono::system_clock::time_point time) {
    std::int64_t ticks = 0;
    const std::tm parts = UtcParts(time, ticks);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

namespace {
// ":memory:" gives every connection a database of its own, so the writer's
// changes would never reach the readers: each store gets one named
// in-memory database that all its connections share.
std::string OneMemoryDatabase(const std::string& address) {
    if (address != ":memory:") return address;
    // Shared by all stores in the process and atomic, so two stores built at once on different
    // threads still get different names.
    static std::atomic<int> next{0};
    return "file:pups-memory-" + std::to_string(++next) + "?mode=memory&cache=shared";
}
} // namespace

// The rewritten address is assigned back into the options while the storage opens, because the
// writer opened below must reach the same in-memory database.
BackendStore::BackendStore(StoreOptions options)
    : storage_(OpenStorage(options.Address = OneMemoryDatabase(options.Address), options.Pool, options.ReadOnly)),
      clock_(std::move(options.Now)),
      log_(std::move(options.Log)) {
    // Runs before the writer opens its connection; a read-only store leaves the schema untouched.
    if (!options.ReadOnly) Migrate(*storage_);
    // Asked once and kept, as it decides for the store's whole life how Write and Apply work.
    storage_->Use([&](Connection& db) { oneWriter_ = db.OneWriter(); });
    if (oneWriter_ && !options.ReadOnly)
        writer_ = std::make_unique<GroupCommit>(OpenWriter(options.Address), options.Group);
}

BackendStore::BackendStore(const std::string& address, Clock clock, bool readOnly)
    : BackendStore(StoreOptions{address, 0, readOnly, std::move(clock), {}, {}}) {}

// Setting the flag under the mutex closes the gap between the pruner's test and its wait, where a
// notification would be lost and the join could last a whole interval. The join comes before any
// member the thread uses is destroyed.
BackendStore::~BackendStore() {
    {
        std::lock_guard lock(pruneMutex_);
        stopPruning_ = true;
    }
    pruneWake_.notify_all();
    if (pruner_.joinable()) pruner_.join();
}

std::chrono::system_clock::time_point BackendStore::Now() const {
    return clock_ ? clock_() : std::chrono::system_clock::now();
}

// The pruning thread logs here as well as the threads that call Apply, so a supplied log function
// must bear calls from several threads.
void BackendStore::Log(const std::string& line) const {
    if (log_)
        log_(line);
    else
        std::cerr << line << std::endl;
}

const std::string& BackendStore::Engine() const { return storage_->Engine(); }

std::size_t BackendStore::Batches() const { return writer_ ? writer_->Batches() : 0; }

// The single way to change data. Work passed in should set its results afresh on each run, since a
// storage conflict can make it start over.
void BackendStore::Write(const std::function<void(Connection&)>& work) {
    if (writer_)
        writer_->Write(work);
    else
        storage_->Transact(work);
}

// Once an id is gone, the same packet sent again counts as new and is applied again, so the
// retention time must exceed the longest delay of a repeat.
int BackendStore::PrunePackets() {
    // Small batches, each its own transaction: the deletes never hold the
    // requests up for long, however many packets have aged.
    constexpr std::int64_t BATCH = 500;
    const std::int64_t cutoff = UnixTime(Now() - std::chrono::hours(24 * PACKET_RETENTION_DAYS));
    int total = 0;
    // Starts at a full batch so the first pass runs, and ends at the first one that is not full:
    // 1200 aged packets go as 500, 500 and 200.
    for (std::int64_t deleted = BATCH; deleted == BATCH;) {
        Write([&](Connection& db) {
            deleted = db.Run(R"sql(
                    DELETE FROM packets WHERE packet_id IN
                        (SELECT packet_id FROM packets WHERE received_at < $1 LIMIT $2))sql",
                             {cutoff, BATCH})
                          .Changes;
        });
        // Added outside the write, so a batch that had to start over is counted once.
        total += static_cast<int>(deleted);
    }
    return total;
}

// The first pass runs at once, not after an interval. Call it at most once per store: assigning
// over a thread that is still joinable ends the process.
void BackendStore::StartPruning(std::chrono::milliseconds interval) {
    pruner_ = std::thread([this, interval] {
        std::unique_lock lock(pruneMutex_);
        while (!stopPruning_) {
            // The mutex guards only the stop flag and is released while pruning, so the destructor
            // can set the flag without waiting for the deletes.
            lock.unlock();
            // A storage failure is logged and the next interval tries again, so one bad pass does
            // not end the pruning.
            try {
                if (const int pruned = PrunePackets(); pruned > 0)
                    Log("pruned " + std::to_string(pruned) + " packet ids older than " +
                        std::to_string(PACKET_RETENTION_DAYS) + " days");
            } catch (const StorageError& e) { Log(std::string("pruning packet ids failed: ") + e.what()); }
            lock.lock();
            // The condition wakes the thread early when the store closes and keeps it from pruning
            // after a stray wake-up.
            pruneWake_.wait_for(lock, interval, [this] { return stopPruning_; });
        }
    });
}

// A refused body or unlock is not an error to the caller: both return an answer. A failure of the
// storage itself leaves as an exception.
Answer BackendStore::Apply(Endpoint endpoint, const std::string& packetId, const std::string& body) {
    const char* path = PathOf(endpoint);
    // Taken once, so all the rows this packet writes carry the same time.
    const auto now = Now();
    if (!StorableText(packetId)) {
        // The id cannot be stored, so a repeat could not be recognised:
        // nothing of the body is applied, and the client's queue moves on
        // instead of sending it for ever.
        Answer answer;
        Write([&](Connection& db) {
            answer = KeepDeadLetter(db, "", path, body, "\"PacketId\" is not UTF-8 text", now);
        });
        return answer;
    }
    if (oneWriter_) {
        // Most repeats come after the first commit: no write lock to wait for.
        std::optional<Answer> seen;
        // Finding nothing here proves nothing, because another request may store the id before
        // this one gets to write; the lookup is therefore repeated inside the write.
        storage_->Use([&](Connection& db) { seen = StoredAnswer(db, packetId); });
        if (seen) return *seen;
    }
    // Outside the transaction: the one writer's time goes to the database only.
    std::optional<Request> parsed;
    std::optional<std::string> unusable;
    try {
        // Ends with exactly one of the two set: the parsed request or the reason it is unusable.
        parsed = Parse(endpoint, body);
    } catch (const BadPacket& bad) { unusable = bad.Reason; }
    Answer answer;
    std::optional<std::string> refused;
    Write([&](Connection& db) {
        // If the work starts over, nothing from the earlier run may remain, or a refusal that no
        // longer holds would be logged.
        refused.reset();
        if (auto seen = oneWriter_ ? StoredAnswer(db, packetId) : ClaimPacket(db, packetId, path, now)) {
            answer = *seen;
            return;
        }
        answer = Answer{};
        // Stays empty for a dead letter, so the packet row then names no player; the answer kept
        // there holds only the reason.
        std::optional<std::string> owner;
        if (unusable)
            answer = KeepDeadLetter(db, packetId, path, body, *unusable, now);
        else {
            const Request& request = *parsed;
            owner = request.PlayerId;
            if (endpoint == Endpoint::Delete)
                answer.Body = DeletePlayer(db, request.PlayerId);
            else if (const Wallet wallet = endpoint == Endpoint::Unlock ? LockWallet(db, request.PlayerId) : Wallet{};
                     request.PaidApples > wallet.Apples) {
                // Answered as taken, or the client's queue would send it for ever.
                refused = "refused unlock of puppy " + std::to_string(*request.Starter) + " for player " +
                          request.PlayerId + ": it costs " + std::to_string(request.PaidApples) + " apples, " +
                          std::to_string(wallet.Apples) + " stored";
                // UpdatePlayer is skipped altogether, so a new name or roster in the same body is
                // dropped too. With a price of 50 and 30 apples stored, the client gets the record
                // unchanged, still showing 30.
                answer.Body = PlayerRecord(db, wallet.Player, false).dump();
            } else
                answer.Body = PlayerRecord(db, UpdatePlayer(db, endpoint, request, now), false).dump();
        }
        // Saved together with the changes it describes, so a failure cannot leave one without the
        // other, which would apply a repeat twice or lose it.
        if (oneWriter_)
            KeepAnswer(db, packetId, path, answer, owner, now);
        else
            RememberAnswer(db, packetId, answer, owner);
    });
    // Logged after the write, so a slow log does not hold the lock, and once however often the
    // work ran.
    if (refused) Log(*refused);
    return answer;
}

// Keeps the bytes as they came, with no packet id: sending them twice stores two rows.
void BackendStore::StoreDungeon(const std::string& bytes) {
    Write([&](Connection& db) {
        db.Run("INSERT INTO dungeons(bytes, received_at) VALUES($1, $2)", {Blob{bytes}, FormatIsoTime(Now())});
    });
}

// An unknown player gives an empty list, not an error. The count of dead letters covers the whole
// table even when one player is asked for.
json BackendStore::Show(const std::optional<std::string>& playerId) {
    json shown;
    storage_->Use([&](Connection& db) {
        const Rows rows = playerId ? db.Run("SELECT id FROM players WHERE player_id = $1", {*playerId})
                                   : db.Run("SELECT id FROM players ORDER BY id");
        json players = json::array();
        for (std::size_t i = 0; i < rows.Size(); ++i) players.push_back(PlayerRecord(db, rows.Int(i, 0), true));
        shown = json{{"players", std::move(players)},
                     {"dead_letters", db.Run("SELECT count(*) FROM dead_letters").Int(0, 0)}};
    });
    return shown;
}

BackendStore::Health BackendStore::CheckHealth() {
    Health health{Engine(), 0};
    // Read through a connection at each call and not from memory, so the check also reaches the
    // database.
    storage_->Use([&](Connection& db) { health.SchemaVersion = SchemaVersion(db); });
    return health;
}
} // namespace Pups::Backend
