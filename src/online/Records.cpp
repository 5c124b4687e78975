#include "online/Records.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Pups {
using nlohmann::json;
using nlohmann::ordered_json;

namespace {
template <class J> J TextOf(const std::optional<std::string>& text) { return text ? J(*text) : J(nullptr); }

json Text(const std::optional<std::string>& text) { return TextOf<json>(text); }

// Bytes that are not UTF-8 (a name typed or read elsewhere) become U+FFFD
// rather than making the write throw inside a button handler or a save.
template <class J> std::string Dump(const J& value) { return value.dump(-1, ' ', false, J::error_handler_t::replace); }

// The stored and logged forms keep the members in record order, the
// order the records list them in.
template <class J> J InfoJson(const Info& value) {
    J j = J::object();
    j["id"] = value.Id;
    j["name"] = TextOf<J>(value.Name);
    j["image"] = TextOf<J>(value.Image);
    j["created_at"] = TextOf<J>(value.CreatedAt);
    j["updated_at"] = TextOf<J>(value.UpdatedAt);
    return j;
}

template <class J> J LinkJson(const VDPuppyLink& value) {
    J j = J::object();
    j["id"] = value.Id;
    j["id_player"] = TextOf<J>(value.IdPlayer);
    j["id_puppy"] = value.IdPuppy;
    j["unlocked"] = value.Unlocked;
    j["created_at"] = TextOf<J>(value.CreatedAt);
    j["updated_at"] = TextOf<J>(value.UpdatedAt);
    j["info"] = value.Info ? InfoJson<J>(*value.Info) : J(nullptr);
    j["puppy_exp"] = value.Exp;
    j["puppy_level"] = value.Level;
    return j;
}

template <class J> J ActionJson(const VDPendingAction& value) {
    J j = J::object();
    j["Id"] = TextOf<J>(value.Id);
    j["URL"] = TextOf<J>(value.URL);
    j["Data"] = TextOf<J>(value.Data);
    j["CreatedAt"] = FormatIsoTime(value.CreatedAt);
    j["SentDate"] = value.SentDate ? J(FormatIsoTime(*value.SentDate)) : J(nullptr);
    return j;
}

// A missing or null member empties the field.
template <typename T> void ReadOptional(const json& j, const char* member, std::optional<T>& into) {
    const auto found = j.find(member);
    if (found == j.end() || found->is_null())
        into.reset();
    else
        into = found->get<T>();
}

void ReadText(const json& j, const char* member, std::optional<std::string>& into) { ReadOptional(j, member, into); }

void ReadInt(const json& j, const char* member, std::int32_t& into) {
    const auto found = j.find(member);
    if (found != j.end() && !found->is_null()) into = found->get<std::int32_t>();
}

// Server records carry dates in the ISO form; an unreadable one keeps the default.
void ReadServerDate(const json& j, const char* member, DateTime& into) {
    const auto found = j.find(member);
    if (found != j.end() && found->is_string())
        if (const auto parsed = ParseIsoTime(found->get<std::string>())) into = *parsed;
}

DateTime RequiredDate(const json& j, const char* member) {
    const auto text = j.at(member).get<std::string>();
    const auto parsed = ParseIsoTime(text);
    if (!parsed) throw std::invalid_argument(std::string("\"") + member + "\" is not a date-time: " + text);
    return *parsed;
}

std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = std::int64_t{a} + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}
} // namespace

std::array<std::int32_t, 10> RunningLevelTotals() {
    std::array<std::int32_t, 10> totals{};
    std::int32_t sum = 0;
    for (std::size_t i = 0; i < totals.size(); ++i) {
        sum += LEVEL_EXP_INCREMENTS[i];
        totals[i] = sum;
    }
    return totals;
}

void VDPuppyLink::AddExp(std::int32_t gainedExp) {
    Exp = SaturatingAdd(Exp, gainedExp);
    const auto totals = RunningLevelTotals();
    Level = static_cast<std::int32_t>(
        std::count_if(totals.begin(), totals.end(), [this](std::int32_t t) { return t < Exp; }));
    if (Level == 0) Level = 1;
}

void VDAPIPlayers::Merge(const VDAPIPlayers* serverData) {
    if (!serverData) return;
    if (!Name) Name = serverData->Name;
    if (!AvatarUrl) AvatarUrl = serverData->AvatarUrl;
    if (!Email) Email = serverData->Email;
    CreatedAt = serverData->CreatedAt;
    UpdatedAt = serverData->UpdatedAt;
    Stats = serverData->Stats;
    if (!Puppies) Puppies.emplace();
    if (!serverData->Puppies) return;
    std::vector<VDPuppyLink> remote = *serverData->Puppies;
    std::stable_sort(remote.begin(), remote.end(),
                     [](const VDPuppyLink& a, const VDPuppyLink& b) { return a.IdPuppy < b.IdPuppy; });
    for (const VDPuppyLink& link : remote) {
        const auto local = std::find_if(Puppies->begin(), Puppies->end(),
                                        [&](const VDPuppyLink& l) { return l.IdPuppy == link.IdPuppy; });
        if (local != Puppies->end()) Puppies->erase(local);
        Puppies->push_back(link);
    }
}

void VDAPIPlayers::Destroy() {
    Puppies.emplace();
    Stats = VDAPIStats{};
}

json BaseRequest::ToJson() const {
    return json{{"player_id", Text(PlayerId)}, {"google_id", Text(GoogleId)}, {"apple_id", Text(AppleId)},
                {"email", Text(Email)},        {"name", Text(Name)},          {"avatar_url", Text(AvatarUrl)},
                {"roster", Text(Roster)}};
}

json StarterRequest::ToJson() const {
    json j = BaseRequest::ToJson();
    j["starter"] = Starter;
    j["paid_apples"] = PaidApples;
    j["unlock"] = UnlockState;
    return j;
}

json GameResultHistory::ToJson() const {
    json j = BaseRequest::ToJson();
    j["tag"] = Text(Tag);
    j["level_seed"] = Text(LevelSeed);
    j["id_puppy"] = PuppyId;
    j["game_state"] = GameState;
    j["apple"] = Apple;
    j["golden_apple"] = GoldenApple;
    j["game_time"] = GameTime;
    j["game_starts_at"] = Text(GameStartsAt);
    j["game_ends_at"] = Text(GameEndsAt);
    j["gained_exp"] = GainedExp;
    return j;
}

json GameResultRequest::ToJson() const {
    json j = BaseRequest::ToJson();
    j["history"] = History.ToJson();
    return j;
}

json WithoutNulls(const json& value) {
    if (value.is_object()) {
        json out = json::object();
        for (const auto& [key, member] : value.items())
            if (!member.is_null()) out[key] = WithoutNulls(member);
        return out;
    }
    if (value.is_array()) {
        json out = json::array();
        for (const auto& element : value) out.push_back(WithoutNulls(element));
        return out;
    }
    return value;
}

std::string WriteLinkList(const std::vector<VDPuppyLink>& links) {
    ordered_json array = ordered_json::array();
    for (const VDPuppyLink& link : links) array.push_back(LinkJson<ordered_json>(link));
    return Dump(array);
}

std::string WriteRoster(const std::map<std::int32_t, VDPuppyLink>& links) {
    std::vector<VDPuppyLink> values;
    for (const auto& [index, link] : links) values.push_back(link);
    return WriteLinkList(values);
}

std::string WritePuppiesDict(const std::map<std::int32_t, VDPuppyLink>& links) {
    ordered_json object = ordered_json::object();
    for (const auto& [index, link] : links) object[std::to_string(index)] = LinkJson<ordered_json>(link);
    return Dump(object);
}

std::string WriteBody(const BaseRequest& request) { return Dump(WithoutNulls(request.ToJson())); }

std::map<std::int32_t, VDPuppyLink> ReadPuppiesDict(const std::string& text) {
    std::map<std::int32_t, VDPuppyLink> links;
    if (text.empty()) return links;
    const json object = json::parse(text);
    if (!object.is_object()) throw std::invalid_argument("the puppies are not a JSON object");
    for (const auto& [key, value] : object.items()) {
        std::size_t used = 0;
        const long long index = std::stoll(key, &used);
        if (used != key.size() || index < std::numeric_limits<std::int32_t>::min() ||
            index > std::numeric_limits<std::int32_t>::max())
            throw std::invalid_argument("the puppy key " + key + " is not a server index");
        if (!value.is_object()) throw std::invalid_argument("the puppy " + key + " is not an object");
        links[static_cast<std::int32_t>(index)] = value.get<VDPuppyLink>();
    }
    return links;
}

std::string WriteQueue(const std::vector<VDPendingAction>& actions) {
    ordered_json array = ordered_json::array();
    for (const VDPendingAction& action : actions) array.push_back(ActionJson<ordered_json>(action));
    return Dump(array);
}

std::vector<VDPendingAction> ReadQueue(const std::string& text) {
    const json array = json::parse(text);
    if (!array.is_array()) throw std::invalid_argument("the queue is not a JSON array");
    return array.get<std::vector<VDPendingAction>>();
}

void to_json(json& j, const Info& value) { j = InfoJson<json>(value); }

void from_json(const json& j, Info& value) {
    ReadInt(j, "id", value.Id);
    ReadText(j, "name", value.Name);
    ReadText(j, "image", value.Image);
    ReadText(j, "created_at", value.CreatedAt);
    ReadText(j, "updated_at", value.UpdatedAt);
}

void to_json(json& j, const VDPuppyLink& value) { j = LinkJson<json>(value); }

void from_json(const json& j, VDPuppyLink& value) {
    ReadInt(j, "id", value.Id);
    ReadText(j, "id_player", value.IdPlayer);
    ReadInt(j, "id_puppy", value.IdPuppy);
    ReadInt(j, "unlocked", value.Unlocked);
    ReadText(j, "created_at", value.CreatedAt);
    ReadText(j, "updated_at", value.UpdatedAt);
    ReadOptional(j, "info", value.Info);
    ReadInt(j, "puppy_exp", value.Exp);
    ReadInt(j, "puppy_level", value.Level);
}

void to_json(json& j, const VDAPIStats& value) {
    j = json{{"id", value.Id},
             {"apple", value.Apple},
             {"golden_apple", value.GoldenApple},
             {"winned_game", value.WinnedGame},
             {"losed_game", value.LosedGame},
             {"win_rate", value.WinRate},
             {"total_games", value.TotalGames},
             {"created_at", FormatIsoTime(value.CreatedAt)},
             {"updated_at", FormatIsoTime(value.UpdatedAt)}};
}

void from_json(const json& j, VDAPIStats& value) {
    ReadInt(j, "id", value.Id);
    ReadInt(j, "apple", value.Apple);
    ReadInt(j, "golden_apple", value.GoldenApple);
    ReadInt(j, "winned_game", value.WinnedGame);
    ReadInt(j, "losed_game", value.LosedGame);
    ReadInt(j, "win_rate", value.WinRate);
    ReadInt(j, "total_games", value.TotalGames);
    ReadServerDate(j, "created_at", value.CreatedAt);
    ReadServerDate(j, "updated_at", value.UpdatedAt);
}

void to_json(json& j, const VDAPIPlayers& value) {
    j = json{{"id", Text(value.ServerId)},
             {"name", Text(value.Name)},
             {"avatar_url", Text(value.AvatarUrl)},
             {"email", Text(value.Email)},
             {"player_id", Text(value.PlayerId)},
             {"google_id", Text(value.GoogleId)},
             {"apple_id", Text(value.AppleId)},
             {"last_login", Text(value.LastLogin)},
             {"created_at", FormatIsoTime(value.CreatedAt)},
             {"updated_at", FormatIsoTime(value.UpdatedAt)},
             {"id_stats", value.IdStats},
             {"stats", value.Stats ? json(*value.Stats) : json(nullptr)},
             {"puppies", value.Puppies ? json(*value.Puppies) : json(nullptr)}};
}

void from_json(const json& j, VDAPIPlayers& value) {
    // Identifiers may come as numbers from a backend that keys players by row.
    const auto id = j.find("id");
    if (id != j.end() && id->is_number_integer())
        value.ServerId = std::to_string(id->get<std::int64_t>());
    else
        ReadText(j, "id", value.ServerId);
    ReadText(j, "name", value.Name);
    ReadText(j, "avatar_url", value.AvatarUrl);
    ReadText(j, "email", value.Email);
    ReadText(j, "player_id", value.PlayerId);
    ReadText(j, "google_id", value.GoogleId);
    ReadText(j, "apple_id", value.AppleId);
    ReadText(j, "last_login", value.LastLogin);
    ReadServerDate(j, "created_at", value.CreatedAt);
    ReadServerDate(j, "updated_at", value.UpdatedAt);
    ReadInt(j, "id_stats", value.IdStats);
    ReadOptional(j, "stats", value.Stats);
    ReadOptional(j, "puppies", value.Puppies);
}

void to_json(json& j, const VDPendingAction& value) { j = ActionJson<json>(value); }

void from_json(const json& j, VDPendingAction& value) {
    if (!j.is_object()) throw std::invalid_argument("a queued action is not an object");
    ReadText(j, "Id", value.Id);
    ReadText(j, "URL", value.URL);
    ReadText(j, "Data", value.Data);
    value.CreatedAt = RequiredDate(j, "CreatedAt");
    const auto sent = j.find("SentDate");
    if (sent == j.end() || sent->is_null())
        value.SentDate.reset();
    else
        value.SentDate = RequiredDate(j, "SentDate");
}
} // namespace Pups
