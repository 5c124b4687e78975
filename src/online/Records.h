#pragma once

#include "online/DateTime.h"
#include "platform/json/Json.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace Pups {
struct PlayerProfileData;
class VandrelAuth;

/// Experience each level adds over the one before; level i begins at the sum
/// of the first i + 1 increments.
inline constexpr std::array<std::int32_t, 10> LEVEL_EXP_INCREMENTS = {0,    200,  400,  600,   800,
                                                                      2000, 3000, 5000, 10000, 20000};

/// 0, 200, 600, 1200, 2000, 4000, 7000, 12000, 22000, 42000.
std::array<std::int32_t, 10> RunningLevelTotals();

/// Dates of server records, in the ISO form: a member that is missing, not a
/// text or not a date-time keeps the default.
struct IsoTimeOrDefault {
    template <class J> static J Write(DateTime time) { return J(FormatIsoTime(time)); }
    template <class J> static void Read(const J& object, const char* name, DateTime& into) {
        const auto found = object.find(name);
        if (found == object.end() || !found->is_string()) return;
        if (const auto parsed = ParseIsoTime(found->template get<std::string>())) into = *parsed;
    }
};

/// Dates of the stored queue, in the ISO form: one that cannot be read fails
/// the whole read, so a damaged queue is kept aside rather than half loaded.
/// An optional date may be missing or null.
struct RequiredIsoTime {
    template <class J> static J Write(DateTime time) { return J(FormatIsoTime(time)); }
    template <class J> static J Write(const std::optional<DateTime>& time) {
        return time ? J(FormatIsoTime(*time)) : J(nullptr);
    }
    template <class J> static void Read(const J& object, const char* name, DateTime& into) {
        const auto text = object.at(name).template get<std::string>();
        const auto parsed = ParseIsoTime(text);
        if (!parsed) throw std::invalid_argument(std::string("\"") + name + "\" is not a date-time: " + text);
        into = *parsed;
    }
    template <class J> static void Read(const J& object, const char* name, std::optional<DateTime>& into) {
        const auto found = object.find(name);
        if (found == object.end() || found->is_null()) {
            into.reset();
            return;
        }
        Read(object, name, into.emplace());
    }
};

/// A text identifier that a backend keying players by row sends as a number.
struct TextOrNumber {
    template <class J> static J Write(const std::optional<std::string>& text) {
        return Engine::Json::Plain::Write<J>(text);
    }
    template <class J> static void Read(const J& object, const char* name, std::optional<std::string>& into) {
        const auto found = object.find(name);
        if (found != object.end() && found->is_number_integer())
            into = std::to_string(found->template get<std::int64_t>());
        else
            Engine::Json::Plain::Read(object, name, into);
    }
};

/// The backend's description of a puppy.
struct Info {
    std::int32_t Id = 0;
    std::optional<std::string> Name;
    std::optional<std::string> Image;
    std::optional<std::string> CreatedAt;
    std::optional<std::string> UpdatedAt;

    // Here and in the records below, a value that is not an object has always
    // read as a record with no members ("info":5 gives an empty Info): profiles
    // that loaded before keep loading.
    static constexpr bool JsonOtherValuesAreEmpty = true;
    static constexpr auto JsonFields() {
        using Engine::Json::Field;
        return std::tuple{Field("id", &Info::Id), Field("name", &Info::Name), Field("image", &Info::Image),
                          Field("created_at", &Info::CreatedAt), Field("updated_at", &Info::UpdatedAt)};
    }
};

/// A player's link to one puppy, as stored in the profile and sent in "roster".
struct VDPuppyLink {
    /// Backend identifier of the link; 0 for links made on the device.
    std::int32_t Id = 0;
    std::optional<std::string> IdPlayer;
    std::int32_t IdPuppy = 0;
    /// 0 locked, 1 freed in a run but not yet bought, 2 unlocked.
    std::int32_t Unlocked = 0;
    /// "yyyy-MM-dd HH:mm:ss" UTC.
    std::optional<std::string> CreatedAt;
    /// Same form; the time of the last change of Unlocked.
    std::optional<std::string> UpdatedAt;
    std::optional<::Pups::Info> Info;
    std::int32_t Exp = 0;
    /// What the backend receives; counts thresholds strictly below Exp (see AddExp).
    std::int32_t Level = 0;

    static constexpr bool JsonOtherValuesAreEmpty = true;
    static constexpr auto JsonFields() {
        using Engine::Json::Field;
        return std::tuple{Field("id", &VDPuppyLink::Id),
                          Field("id_player", &VDPuppyLink::IdPlayer),
                          Field("id_puppy", &VDPuppyLink::IdPuppy),
                          Field("unlocked", &VDPuppyLink::Unlocked),
                          Field("created_at", &VDPuppyLink::CreatedAt),
                          Field("updated_at", &VDPuppyLink::UpdatedAt),
                          Field("info", &VDPuppyLink::Info),
                          Field("puppy_exp", &VDPuppyLink::Exp),
                          Field("puppy_level", &VDPuppyLink::Level)};
    }

    /// Adds experience and recounts Level: the thresholds strictly below the
    /// new total, at least 1. So 200 gives level 1 here, unlike the level the
    /// screens show for exactly 200.
    void AddExp(std::int32_t gainedExp);
};

struct VDAPIStats {
    std::int32_t Id = 0;
    std::int32_t Apple = 0;
    std::int32_t GoldenApple = 0;
    std::int32_t WinnedGame = 0;
    std::int32_t LosedGame = 0;
    std::int32_t WinRate = 0;
    std::int32_t TotalGames = 0;
    DateTime CreatedAt;
    DateTime UpdatedAt;

    static constexpr bool JsonOtherValuesAreEmpty = true;
    static constexpr auto JsonFields() {
        using Engine::Json::Field;
        return std::tuple{Field("id", &VDAPIStats::Id),
                          Field("apple", &VDAPIStats::Apple),
                          Field("golden_apple", &VDAPIStats::GoldenApple),
                          Field("winned_game", &VDAPIStats::WinnedGame),
                          Field("losed_game", &VDAPIStats::LosedGame),
                          Field("win_rate", &VDAPIStats::WinRate),
                          Field("total_games", &VDAPIStats::TotalGames),
                          Field("created_at", &VDAPIStats::CreatedAt, IsoTimeOrDefault{}),
                          Field("updated_at", &VDAPIStats::UpdatedAt, IsoTimeOrDefault{})};
    }
};

/// The backend's player record.
struct VDAPIPlayers {
    std::optional<std::string> ServerId;
    std::optional<std::string> Name;
    std::optional<std::string> AvatarUrl;
    std::optional<std::string> Email;
    std::optional<std::string> PlayerId;
    std::optional<std::string> GoogleId;
    std::optional<std::string> AppleId;
    std::optional<std::string> LastLogin;
    DateTime CreatedAt;
    DateTime UpdatedAt;
    std::int32_t IdStats = 0;
    std::optional<VDAPIStats> Stats;
    std::optional<std::vector<VDPuppyLink>> Puppies;

    static constexpr bool JsonOtherValuesAreEmpty = true;
    static constexpr auto JsonFields() {
        using Engine::Json::Field;
        return std::tuple{Field("id", &VDAPIPlayers::ServerId, TextOrNumber{}),
                          Field("name", &VDAPIPlayers::Name),
                          Field("avatar_url", &VDAPIPlayers::AvatarUrl),
                          Field("email", &VDAPIPlayers::Email),
                          Field("player_id", &VDAPIPlayers::PlayerId),
                          Field("google_id", &VDAPIPlayers::GoogleId),
                          Field("apple_id", &VDAPIPlayers::AppleId),
                          Field("last_login", &VDAPIPlayers::LastLogin),
                          Field("created_at", &VDAPIPlayers::CreatedAt, IsoTimeOrDefault{}),
                          Field("updated_at", &VDAPIPlayers::UpdatedAt, IsoTimeOrDefault{}),
                          Field("id_stats", &VDAPIPlayers::IdStats),
                          Field("stats", &VDAPIPlayers::Stats),
                          Field("puppies", &VDAPIPlayers::Puppies)};
    }

    /// Takes the server's dates and stats, keeps local texts that are set,
    /// and lets each server link replace the local one of the same puppy.
    /// Does nothing without server data.
    void Merge(const VDAPIPlayers* serverData);
    void Destroy();
};

/// The common part of every request body.
struct BaseRequest {
    std::optional<std::string> PlayerId;
    std::optional<std::string> GoogleId;
    std::optional<std::string> AppleId;
    std::optional<std::string> Email;
    std::optional<std::string> Name;
    std::optional<std::string> AvatarUrl;
    /// The profile's links as the text of a JSON array.
    std::optional<std::string> Roster;

    virtual ~BaseRequest() = default;

    /// Fills the common members from the sign-in component and the profile.
    void AttachData(const VandrelAuth& auth, const PlayerProfileData& player);

    static constexpr auto JsonFields() {
        using Engine::Json::Field;
        return std::tuple{Field("player_id", &BaseRequest::PlayerId), Field("google_id", &BaseRequest::GoogleId),
                          Field("apple_id", &BaseRequest::AppleId),   Field("email", &BaseRequest::Email),
                          Field("name", &BaseRequest::Name),          Field("avatar_url", &BaseRequest::AvatarUrl),
                          Field("roster", &BaseRequest::Roster)};
    }

    /// Every member, absent ones as null, sorted by name as bodies have
    /// always been sent; request bodies drop the nulls.
    virtual Engine::Json::SortedValue ToJson() const;
};

struct StarterRequest : BaseRequest {
    std::int32_t Starter = 0;
    std::int32_t PaidApples = 0;
    std::int32_t UnlockState = 0;

    static constexpr auto JsonFields() {
        using Engine::Json::Field;
        return std::tuple_cat(BaseRequest::JsonFields(), std::tuple{Field("starter", &StarterRequest::Starter),
                                                                    Field("paid_apples", &StarterRequest::PaidApples),
                                                                    Field("unlock", &StarterRequest::UnlockState)});
    }

    Engine::Json::SortedValue ToJson() const override;
};

/// Only the outer request's common part is filled, so this one's common
/// members stay absent.
struct GameResultHistory : BaseRequest {
    std::optional<std::string> Tag = std::string("RESULT");
    /// The dungeon seed in decimal, or "Tutorial".
    std::optional<std::string> LevelSeed;
    std::int32_t PuppyId = 0;
    /// 1 won, 2 lost.
    std::int32_t GameState = 0;
    std::int32_t Apple = 0;
    std::int32_t GoldenApple = 0;
    /// Seconds of play, pauses excluded, truncated.
    std::int32_t GameTime = 0;
    std::optional<std::string> GameStartsAt;
    std::optional<std::string> GameEndsAt;
    std::int32_t GainedExp = 0;

    static constexpr auto JsonFields() {
        using Engine::Json::Field;
        return std::tuple_cat(
            BaseRequest::JsonFields(),
            std::tuple{Field("tag", &GameResultHistory::Tag), Field("level_seed", &GameResultHistory::LevelSeed),
                       Field("id_puppy", &GameResultHistory::PuppyId),
                       Field("game_state", &GameResultHistory::GameState), Field("apple", &GameResultHistory::Apple),
                       Field("golden_apple", &GameResultHistory::GoldenApple),
                       Field("game_time", &GameResultHistory::GameTime),
                       Field("game_starts_at", &GameResultHistory::GameStartsAt),
                       Field("game_ends_at", &GameResultHistory::GameEndsAt),
                       Field("gained_exp", &GameResultHistory::GainedExp)});
    }

    Engine::Json::SortedValue ToJson() const override;
};

struct GameResultRequest : BaseRequest {
    GameResultHistory History;

    static constexpr auto JsonFields() {
        using Engine::Json::Field;
        return std::tuple_cat(BaseRequest::JsonFields(), std::tuple{Field("history", &GameResultRequest::History)});
    }

    Engine::Json::SortedValue ToJson() const override;
};

/// One queued request.
struct VDPendingAction {
    /// Session, a tab, and the action's number within the session.
    std::optional<std::string> Id;
    std::optional<std::string> URL;
    /// The JSON body as text.
    std::optional<std::string> Data;
    DateTime CreatedAt;
    /// When the server accepted it.
    std::optional<DateTime> SentDate;

    static constexpr auto JsonFields() {
        using Engine::Json::Field;
        return std::tuple{Field("Id", &VDPendingAction::Id), Field("URL", &VDPendingAction::URL),
                          Field("Data", &VDPendingAction::Data),
                          Field("CreatedAt", &VDPendingAction::CreatedAt, RequiredIsoTime{}),
                          Field("SentDate", &VDPendingAction::SentDate, RequiredIsoTime{})};
    }
};

/// The links in list order as a JSON array text, nulls written, members in
/// record order.
std::string WriteLinkList(const std::vector<VDPuppyLink>& links);
/// The links in map order as a JSON array text, nulls written.
std::string WriteRoster(const std::map<std::int32_t, VDPuppyLink>& links);

/// "PlayersPuppiesDict": one object, member names the server indexes.
std::string WritePuppiesDict(const std::map<std::int32_t, VDPuppyLink>& links);
/// Throws nlohmann::json::exception or std::invalid_argument on text of another shape.
std::map<std::int32_t, VDPuppyLink> ReadPuppiesDict(const std::string& text);

/// A request body: compact, null members dropped at every depth.
std::string WriteBody(const BaseRequest& request);

/// The stored queue: a JSON array of actions, nulls written.
std::string WriteQueue(const std::vector<VDPendingAction>& actions);
/// Throws nlohmann::json::exception or std::invalid_argument on text of another shape.
std::vector<VDPendingAction> ReadQueue(const std::string& text);

} // namespace Pups
