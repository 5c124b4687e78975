#include "BackendStore.h"

#include <ctime>
#include <limits>
#include <set>
#include <vector>

namespace Pups::Backend {
using nlohmann::json;

namespace {
// A body the backend cannot use; it goes to the dead-letter table.
struct BadPacket {
    std::string Reason;
};

struct Link {
    std::int64_t IdPuppy = 0;
    std::int64_t Unlocked = 0;
    std::optional<std::string> CreatedAt;
    std::optional<std::string> UpdatedAt;
    std::int64_t Exp = 0;
    std::int64_t Level = 0;
};

struct Request {
    std::string PlayerId;
    std::optional<std::string> GoogleId, AppleId, Email, Name, AvatarUrl;
    std::optional<std::vector<Link>> Roster;
    std::optional<json> History;
    std::optional<std::int64_t> Starter;
    std::int64_t PaidApples = 0;
    std::int64_t Unlock = 0;
};

std::optional<std::string> OptionalText(const json& object, const char* member) {
    const auto found = object.find(member);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw BadPacket{std::string("\"") + member + "\" is not a text"};
    return found->get<std::string>();
}

std::optional<std::int64_t> OptionalInt(const json& object, const char* member) {
    const auto found = object.find(member);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_number_integer()) throw BadPacket{std::string("\"") + member + "\" is not an integer"};
    const auto value = found->get<std::int64_t>();
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw BadPacket{std::string("\"") + member + "\" is out of range"};
    return value;
}

std::int64_t RequiredInt(const json& object, const char* member) {
    const auto value = OptionalInt(object, member);
    if (!value) throw BadPacket{std::string("\"") + member + "\" is missing"};
    return *value;
}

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
        link.Exp = OptionalInt(item, "puppy_exp").value_or(0);
        link.Level = OptionalInt(item, "puppy_level").value_or(0);
        links.push_back(std::move(link));
    }
    return links;
}

// Checks the whole body before anything is written, so a bad packet
// changes nothing but the dead-letter table.
Request Parse(Endpoint endpoint, const std::string& body) {
    const json object = json::parse(body, nullptr, false);
    if (object.is_discarded()) throw BadPacket{"the body is not JSON"};
    if (!object.is_object()) throw BadPacket{"the body is not a JSON object"};
    Request request;
    const auto playerId = OptionalText(object, "player_id");
    if (!playerId || playerId->empty()) throw BadPacket{"\"player_id\" is missing"};
    request.PlayerId = *playerId;
    request.GoogleId = OptionalText(object, "google_id");
    request.AppleId = OptionalText(object, "apple_id");
    request.Email = OptionalText(object, "email");
    request.Name = OptionalText(object, "name");
    request.AvatarUrl = OptionalText(object, "avatar_url");
    if (const auto roster = OptionalText(object, "roster")) request.Roster = ParseRoster(*roster);

    if (endpoint == Endpoint::ClientMe) {
        const auto history = object.find("history");
        if (history != object.end() && !history->is_null()) {
            if (!history->is_object()) throw BadPacket{"\"history\" is not an object"};
            const auto state = RequiredInt(*history, "game_state");
            if (state != 1 && state != 2) throw BadPacket{"\"game_state\" is not 1 or 2"};
            if (RequiredInt(*history, "apple") < 0 || RequiredInt(*history, "golden_apple") < 0)
                throw BadPacket{"negative apples in \"history\""};
            request.History = *history;
        }
    }
    if (endpoint == Endpoint::Unlock) {
        request.Starter = RequiredInt(object, "starter");
        request.Unlock = RequiredInt(object, "unlock");
        if (request.Unlock < 0 || request.Unlock > 2) throw BadPacket{"\"unlock\" is not 0, 1 or 2"};
        request.PaidApples = OptionalInt(object, "paid_apples").value_or(0);
        if (request.PaidApples < 0) throw BadPacket{"\"paid_apples\" is negative"};
    }
    return request;
}

std::optional<std::string> PlayerIdOf(const std::string& body) {
    const json object = json::parse(body, nullptr, false);
    if (object.is_object()) {
        const auto found = object.find("player_id");
        if (found != object.end() && found->is_string()) return found->get<std::string>();
    }
    return std::nullopt;
}

json TextOrNull(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

std::tm UtcParts(std::chrono::system_clock::time_point time, std::int64_t& ticks) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    ticks = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(time - seconds)
                .count();
    const std::time_t t = std::chrono::system_clock::to_time_t(seconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    return parts;
}

const char* PathOf(Endpoint endpoint) {
    static const char* const paths[] = {"players/session", "players/client/me", "players/client/me/unlock",
                                        "players/client/me/delete"};
    return paths[static_cast<int>(endpoint)];
}

// The answer given the first time this packet came, when it came before.
std::optional<Answer> SeenAnswer(Database& db, const std::string& packetId) {
    if (packetId.empty()) return std::nullopt;
    auto& seen = db.Prepare("SELECT status, answer FROM packets WHERE packet_id = ?").Bind(1, packetId);
    if (!seen.Step()) return std::nullopt;
    Answer answer{static_cast<int>(seen.Int(0)), seen.Text(1), true, false};
    seen.Reset();
    return answer;
}

void RememberAnswer(Database& db, const std::string& packetId, const char* path, const Answer& answer,
                    std::chrono::system_clock::time_point now) {
    if (packetId.empty()) return;
    db.Prepare("INSERT INTO packets(packet_id, path, status, answer, received_at) VALUES(?, ?, ?, ?, ?)")
        .Bind(1, packetId)
        .Bind(2, std::string_view(path))
        .Bind(3, std::int64_t{answer.Status})
        .Bind(4, answer.Body)
        .Bind(5, static_cast<std::int64_t>(std::chrono::system_clock::to_time_t(now)))
        .Run();
}

// The client's queue must move on, so the body is kept here and the answer
// is a success.
Answer KeepDeadLetter(Database& db, const std::string& packetId, const char* path, const std::string& body,
                      const std::string& reason, std::chrono::system_clock::time_point now) {
    db.Prepare("INSERT INTO dead_letters(packet_id, path, player_id, body, reason, received_at) VALUES(?, ?, ?, "
               "?, ?, ?)")
        .Bind(1, packetId.empty() ? std::optional<std::string>() : std::optional<std::string>(packetId))
        .Bind(2, std::string_view(path))
        .Bind(3, PlayerIdOf(body))
        .BindBlob(4, body)
        .Bind(5, std::string_view(reason))
        .Bind(6, std::string_view(FormatIsoTime(now)))
        .Run();
    Answer answer;
    answer.DeadLetter = true;
    answer.Body = json{{"dead_letter", true}, {"reason", reason}}.dump();
    return answer;
}

std::string DeletePlayer(Database& db, const std::string& playerId) {
    db.Prepare("DELETE FROM dead_letters WHERE player_id = ?").Bind(1, playerId).Run();
    db.Prepare("DELETE FROM players WHERE player_id = ?").Bind(1, playerId).Run();
    const bool deleted = db.Changes() > 0;
    // The answers kept for repeated packets hold the player's record (name,
    // e-mail): the packets stay, so repeats are still recognised, without it.
    db.Prepare(R"sql(
            UPDATE packets SET answer = ?1
            WHERE CASE WHEN json_valid(answer) THEN json_extract(answer, '$.player_id') END = ?2)sql")
        .Bind(1, json{{"player_id", playerId}, {"erased", true}}.dump())
        .Bind(2, playerId)
        .Run();
    return json{{"deleted", deleted}, {"player_id", playerId}}.dump();
}

// Creates the player on first sight; members not sent keep their stored value.
std::int64_t UpsertPlayer(Database& db, const Request& request, const std::string& iso) {
    db.Prepare(R"sql(
            INSERT INTO players(player_id, name, avatar_url, email, google_id, apple_id,
                                created_at, updated_at, stats_created_at, stats_updated_at)
            VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?7, ?7)
            ON CONFLICT(player_id) DO UPDATE SET
                name = coalesce(excluded.name, name),
                avatar_url = coalesce(excluded.avatar_url, avatar_url),
                email = coalesce(excluded.email, email),
                google_id = coalesce(excluded.google_id, google_id),
                apple_id = coalesce(excluded.apple_id, apple_id),
                updated_at = excluded.updated_at)sql")
        .Bind(1, request.PlayerId)
        .Bind(2, request.Name)
        .Bind(3, request.AvatarUrl)
        .Bind(4, request.Email)
        .Bind(5, request.GoogleId)
        .Bind(6, request.AppleId)
        .Bind(7, std::string_view(iso))
        .Run();
    auto& find = db.Prepare("SELECT id FROM players WHERE player_id = ?").Bind(1, request.PlayerId);
    find.Step();
    const std::int64_t player = find.Int(0);
    find.Reset();
    return player;
}

// The roster is the whole list: links it does not name go.
void ReplaceRoster(Database& db, std::int64_t player, const std::vector<Link>& roster) {
    std::set<std::int64_t> kept;
    for (const Link& link : roster) {
        kept.insert(link.IdPuppy);
        db.Prepare(R"sql(
                INSERT INTO puppies(player, id_puppy, unlocked, created_at, updated_at, puppy_exp, puppy_level)
                VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)
                ON CONFLICT(player, id_puppy) DO UPDATE SET
                    unlocked = excluded.unlocked, created_at = excluded.created_at,
                    updated_at = excluded.updated_at, puppy_exp = excluded.puppy_exp,
                    puppy_level = excluded.puppy_level)sql")
            .Bind(1, player)
            .Bind(2, link.IdPuppy)
            .Bind(3, link.Unlocked)
            .Bind(4, link.CreatedAt)
            .Bind(5, link.UpdatedAt)
            .Bind(6, link.Exp)
            .Bind(7, link.Level)
            .Run();
    }
    std::vector<std::int64_t> stale;
    auto& existing = db.Prepare("SELECT id_puppy FROM puppies WHERE player = ?").Bind(1, player);
    while (existing.Step())
        if (!kept.count(existing.Int(0))) stale.push_back(existing.Int(0));
    existing.Reset();
    for (const std::int64_t idPuppy : stale)
        db.Prepare("DELETE FROM puppies WHERE player = ? AND id_puppy = ?").Bind(1, player).Bind(2, idPuppy).Run();
}

void AddGameResult(Database& db, std::int64_t player, const json& history, const std::string& iso) {
    const bool won = history["game_state"].get<int>() == 1;
    db.Prepare("INSERT INTO history(player, record, received_at) VALUES(?, ?, ?)")
        .Bind(1, player)
        .Bind(2, std::string_view(history.dump()))
        .Bind(3, std::string_view(iso))
        .Run();
    db.Prepare(R"sql(
            UPDATE players SET
                apple = apple + ?2, golden_apple = golden_apple + ?3,
                winned_game = winned_game + ?4, losed_game = losed_game + ?5,
                total_games = total_games + 1,
                win_rate = ((winned_game + ?4) * 100) / (total_games + 1),
                stats_updated_at = ?6
            WHERE id = ?1)sql")
        .Bind(1, player)
        .Bind(2, history["apple"].get<std::int64_t>())
        .Bind(3, history["golden_apple"].get<std::int64_t>())
        .Bind(4, std::int64_t{won ? 1 : 0})
        .Bind(5, std::int64_t{won ? 0 : 1})
        .Bind(6, std::string_view(iso))
        .Run();
}

void UnlockPuppy(Database& db, std::int64_t player, const Request& request, const std::string& iso,
                 const std::string& plain) {
    // The link keeps the experience the roster gave it; only its state changes.
    db.Prepare(R"sql(
            INSERT INTO puppies(player, id_puppy, unlocked, created_at, updated_at, puppy_exp, puppy_level)
            VALUES(?1, ?2, ?3, ?4, ?4, 0, 0)
            ON CONFLICT(player, id_puppy) DO UPDATE SET
                unlocked = excluded.unlocked, updated_at = excluded.updated_at)sql")
        .Bind(1, player)
        .Bind(2, *request.Starter)
        .Bind(3, request.Unlock)
        .Bind(4, std::string_view(plain))
        .Run();
    db.Prepare("UPDATE players SET apple = max(0, apple - ?2), stats_updated_at = ?3 WHERE id = ?1")
        .Bind(1, player)
        .Bind(2, request.PaidApples)
        .Bind(3, std::string_view(iso))
        .Run();
}

// Every endpoint but delete: the common members, then what the endpoint adds.
std::int64_t UpdatePlayer(Database& db, Endpoint endpoint, const Request& request,
                          std::chrono::system_clock::time_point now) {
    const std::string iso = FormatIsoTime(now);
    const std::string plain = FormatPlainTime(now);
    const std::int64_t player = UpsertPlayer(db, request, iso);
    if (endpoint == Endpoint::Session)
        db.Prepare("UPDATE players SET last_login = ? WHERE id = ?")
            .Bind(1, std::string_view(plain))
            .Bind(2, player)
            .Run();
    if (request.Roster) ReplaceRoster(db, player, *request.Roster);
    if (request.History) AddGameResult(db, player, *request.History, iso);
    if (endpoint == Endpoint::Unlock) UnlockPuppy(db, player, request, iso, plain);
    return player;
}
} // namespace

std::string FormatIsoTime(std::chrono::system_clock::time_point time) {
    std::int64_t ticks = 0;
    const std::tm parts = UtcParts(time, ticks);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    std::string result = text;
    if (ticks > 0) {
        char fraction[24];
        std::snprintf(fraction, sizeof fraction, ".%07lld", static_cast<long long>(ticks));
        std::string digits = fraction;
        while (digits.back() == '0') digits.pop_back();
        result += digits;
    }
    return result + "Z";
}

std::string FormatPlainTime(std::chrono::system_clock::time_point time) {
    std::int64_t ticks = 0;
    const std::tm parts = UtcParts(time, ticks);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

BackendStore::BackendStore(const std::string& file, Clock clock, bool readOnly)
    : db_(file, readOnly), clock_(std::move(clock)) {
    db_.Execute("PRAGMA foreign_keys=ON");
    if (readOnly) return;
    db_.Execute("PRAGMA journal_mode=WAL");
    // WAL with NORMAL keeps every commit atomic and durable against a crash of
    // the process; only a power cut can lose the last commits.
    db_.Execute("PRAGMA synchronous=NORMAL");
    db_.Execute(R"sql(
            CREATE TABLE IF NOT EXISTS players(
                id INTEGER PRIMARY KEY AUTOINCREMENT,
                player_id TEXT NOT NULL UNIQUE,
                name TEXT, avatar_url TEXT, email TEXT, google_id TEXT, apple_id TEXT,
                last_login TEXT,
                created_at TEXT NOT NULL, updated_at TEXT NOT NULL,
                apple INTEGER NOT NULL DEFAULT 0, golden_apple INTEGER NOT NULL DEFAULT 0,
                winned_game INTEGER NOT NULL DEFAULT 0, losed_game INTEGER NOT NULL DEFAULT 0,
                win_rate INTEGER NOT NULL DEFAULT 0, total_games INTEGER NOT NULL DEFAULT 0,
                stats_created_at TEXT NOT NULL, stats_updated_at TEXT NOT NULL);
            CREATE TABLE IF NOT EXISTS puppies(
                id INTEGER PRIMARY KEY AUTOINCREMENT,
                player INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
                id_puppy INTEGER NOT NULL, unlocked INTEGER NOT NULL,
                created_at TEXT, updated_at TEXT,
                puppy_exp INTEGER NOT NULL, puppy_level INTEGER NOT NULL,
                UNIQUE(player, id_puppy));
            CREATE TABLE IF NOT EXISTS history(
                id INTEGER PRIMARY KEY AUTOINCREMENT,
                player INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
                record TEXT NOT NULL, received_at TEXT NOT NULL);
            CREATE TABLE IF NOT EXISTS packets(
                packet_id TEXT PRIMARY KEY, path TEXT NOT NULL,
                status INTEGER NOT NULL, answer TEXT NOT NULL, received_at INTEGER NOT NULL);
            CREATE INDEX IF NOT EXISTS packets_by_age ON packets(received_at);
            CREATE TABLE IF NOT EXISTS dead_letters(
                id INTEGER PRIMARY KEY AUTOINCREMENT,
                packet_id TEXT, path TEXT NOT NULL, player_id TEXT,
                body BLOB NOT NULL, reason TEXT NOT NULL, received_at TEXT NOT NULL);
            CREATE TABLE IF NOT EXISTS dungeons(
                id INTEGER PRIMARY KEY AUTOINCREMENT, bytes BLOB NOT NULL, received_at TEXT NOT NULL);
        )sql");
    PrunePackets();
}

std::chrono::system_clock::time_point BackendStore::Now() const {
    return clock_ ? clock_() : std::chrono::system_clock::now();
}

int BackendStore::PrunePackets() {
    const auto now = Now();
    const auto cutoff = std::chrono::system_clock::to_time_t(now - std::chrono::hours(24 * PACKET_RETENTION_DAYS));
    db_.Prepare("DELETE FROM packets WHERE received_at < ?").Bind(1, static_cast<std::int64_t>(cutoff)).Run();
    lastPrune_ = now;
    return static_cast<int>(db_.Changes());
}

Answer BackendStore::Apply(Endpoint endpoint, const std::string& packetId, const std::string& body) {
    const char* path = PathOf(endpoint);
    std::lock_guard lock(mutex_);
    const auto now = Now();
    Transaction transaction(db_);

    if (auto seen = SeenAnswer(db_, packetId)) {
        transaction.Commit();
        return *seen;
    }

    Answer answer;
    try {
        const Request request = Parse(endpoint, body);
        if (endpoint == Endpoint::Delete)
            answer.Body = DeletePlayer(db_, request.PlayerId);
        else
            answer.Body = PlayerRecord(UpdatePlayer(db_, endpoint, request, now), false).dump();
    } catch (const BadPacket& bad) { answer = KeepDeadLetter(db_, packetId, path, body, bad.Reason, now); }
    RememberAnswer(db_, packetId, path, answer, now);
    transaction.Commit();

    if (now - lastPrune_ > std::chrono::hours(1)) PrunePackets();
    return answer;
}

void BackendStore::StoreDungeon(const std::string& bytes) {
    std::lock_guard lock(mutex_);
    db_.Prepare("INSERT INTO dungeons(bytes, received_at) VALUES(?, ?)")
        .BindBlob(1, bytes)
        .Bind(2, std::string_view(FormatIsoTime(Now())))
        .Run();
}

json BackendStore::PlayerRecord(std::int64_t rowId, bool withHistory) {
    auto& row = db_.Prepare(R"sql(
            SELECT id, name, avatar_url, email, player_id, google_id, apple_id, last_login, created_at, updated_at,
                   apple, golden_apple, winned_game, losed_game, win_rate, total_games, stats_created_at, stats_updated_at
            FROM players WHERE id = ?)sql")
                    .Bind(1, rowId);
    if (!row.Step()) return nullptr;
    json record = {
        {"id", std::to_string(row.Int(0))},
        {"name", TextOrNull(row.OptionalText(1))},
        {"avatar_url", TextOrNull(row.OptionalText(2))},
        {"email", TextOrNull(row.OptionalText(3))},
        {"player_id", row.Text(4)},
        {"google_id", TextOrNull(row.OptionalText(5))},
        {"apple_id", TextOrNull(row.OptionalText(6))},
        {"last_login", TextOrNull(row.OptionalText(7))},
        {"created_at", row.Text(8)},
        {"updated_at", row.Text(9)},
        {"id_stats", row.Int(0)},
        {"stats",
         {{"id", row.Int(0)},
          {"apple", row.Int(10)},
          {"golden_apple", row.Int(11)},
          {"winned_game", row.Int(12)},
          {"losed_game", row.Int(13)},
          {"win_rate", row.Int(14)},
          {"total_games", row.Int(15)},
          {"created_at", row.Text(16)},
          {"updated_at", row.Text(17)}}},
    };
    const std::string playerId = row.Text(4);
    row.Reset();

    json puppies = json::array();
    auto& links = db_.Prepare(R"sql(
            SELECT id, id_puppy, unlocked, created_at, updated_at, puppy_exp, puppy_level
            FROM puppies WHERE player = ? ORDER BY id_puppy)sql")
                      .Bind(1, rowId);
    while (links.Step())
        puppies.push_back({{"id", links.Int(0)},
                           {"id_player", playerId},
                           {"id_puppy", links.Int(1)},
                           {"unlocked", links.Int(2)},
                           {"created_at", TextOrNull(links.OptionalText(3))},
                           {"updated_at", TextOrNull(links.OptionalText(4))},
                           {"info", nullptr},
                           {"puppy_exp", links.Int(5)},
                           {"puppy_level", links.Int(6)}});
    links.Reset();
    record["puppies"] = std::move(puppies);

    if (withHistory) {
        json history = json::array();
        auto& results = db_.Prepare("SELECT record FROM history WHERE player = ? ORDER BY id").Bind(1, rowId);
        while (results.Step()) history.push_back(json::parse(results.Text(0)));
        results.Reset();
        record["history"] = std::move(history);
    }
    return record;
}

json BackendStore::Show(const std::optional<std::string>& playerId) {
    std::lock_guard lock(mutex_);
    std::vector<std::int64_t> rows;
    if (playerId) {
        auto& find = db_.Prepare("SELECT id FROM players WHERE player_id = ?").Bind(1, *playerId);
        while (find.Step()) rows.push_back(find.Int(0));
        find.Reset();
    } else {
        auto& all = db_.Prepare("SELECT id FROM players ORDER BY id");
        while (all.Step()) rows.push_back(all.Int(0));
        all.Reset();
    }
    json players = json::array();
    for (const std::int64_t row : rows) players.push_back(PlayerRecord(row, true));

    auto& count = db_.Prepare("SELECT count(*) FROM dead_letters");
    count.Step();
    const std::int64_t deadLetters = count.Int(0);
    count.Reset();
    return json{{"players", std::move(players)}, {"dead_letters", deadLetters}};
}
} // namespace Pups::Backend
