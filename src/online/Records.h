#pragma once

#include "online/DateTime.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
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

/// The backend's description of a puppy.
struct Info {
    std::int32_t Id = 0;
    std::optional<std::string> Name;
    std::optional<std::string> Image;
    std::optional<std::string> CreatedAt;
    std::optional<std::string> UpdatedAt;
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

    /// Every member, absent ones as null; request bodies drop the nulls.
    virtual nlohmann::json ToJson() const;
};

struct StarterRequest : BaseRequest {
    std::int32_t Starter = 0;
    std::int32_t PaidApples = 0;
    std::int32_t UnlockState = 0;

    nlohmann::json ToJson() const override;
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

    nlohmann::json ToJson() const override;
};

struct GameResultRequest : BaseRequest {
    GameResultHistory History;

    nlohmann::json ToJson() const override;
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
};

/// Drops null members at every depth; request bodies are written this way.
nlohmann::json WithoutNulls(const nlohmann::json& value);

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

void to_json(nlohmann::json& j, const Info& value);
void from_json(const nlohmann::json& j, Info& value);
void to_json(nlohmann::json& j, const VDPuppyLink& value);
void from_json(const nlohmann::json& j, VDPuppyLink& value);
void to_json(nlohmann::json& j, const VDAPIStats& value);
void from_json(const nlohmann::json& j, VDAPIStats& value);
void to_json(nlohmann::json& j, const VDAPIPlayers& value);
void from_json(const nlohmann::json& j, VDAPIPlayers& value);
void to_json(nlohmann::json& j, const VDPendingAction& value);
void from_json(const nlohmann::json& j, VDPendingAction& value);
} // namespace Pups
