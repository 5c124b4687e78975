/*
 * Holds the behaviour behind the backend records: counting puppy levels, merging a server's player
 * into the local one, and turning links, request bodies and the queue into JSON text and back. The
 * writers lean on the field lists the records declare. The readers check the shape of the text
 * themselves and throw on a mismatch, so a caller gets a full result or none.
 */
#include "online/Records.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Pups {
using nlohmann::json;

namespace {
// Adds in 64 bits and clamps, so experience stops at the 32-bit limits instead of overflowing.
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
    // With 700 experience the totals 0, 200 and 600 lie below, giving level 3. Ten totals make 10
    // the highest level.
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
    // The stable sort keeps server entries for the same puppy in their sent order, so the last one
    // sent wins below.
    std::stable_sort(remote.begin(), remote.end(),
                     [](const VDPuppyLink& a, const VDPuppyLink& b) { return a.IdPuppy < b.IdPuppy; });
    for (const VDPuppyLink& link : remote) {
        const auto local = std::find_if(Puppies->begin(), Puppies->end(),
                                        [&](const VDPuppyLink& l) { return l.IdPuppy == link.IdPuppy; });
        // A replaced link moves to the end: local puppies 3, 1 merged with server puppies 2, 1 end
        // up as 3, 1, 2.
        if (local != Puppies->end()) Puppies->erase(local);
        Puppies->push_back(link);
    }
}

void VDAPIPlayers::Destroy() {
    Puppies.emplace();
    Stats = VDAPIStats{};
}

// Each request type needs its own override, because the conversion goes by the static type of
// *this; an inherited one would write the common members only.
Engine::Json::SortedValue BaseRequest::ToJson() const { return *this; }
Engine::Json::SortedValue StarterRequest::ToJson() const { return *this; }
Engine::Json::SortedValue GameResultHistory::ToJson() const { return *this; }
Engine::Json::SortedValue GameResultRequest::ToJson() const { return *this; }

std::string WriteLinkList(const std::vector<VDPuppyLink>& links) { return Engine::Json::Write(links); }

std::string WriteRoster(const std::map<std::int32_t, VDPuppyLink>& links) {
    std::vector<VDPuppyLink> values;
    for (const auto& [index, link] : links) values.push_back(link);
    return WriteLinkList(values);
}

std::string WritePuppiesDict(const std::map<std::int32_t, VDPuppyLink>& links) {
    Engine::Json::Value object = Engine::Json::Value::object();
    for (const auto& [index, link] : links) object[std::to_string(index)] = link;
    return Engine::Json::Dump(std::move(object));
}

std::string WriteBody(const BaseRequest& request) { return Engine::Json::Dump(request.ToJson(), {.OmitNull = true}); }

std::map<std::int32_t, VDPuppyLink> ReadPuppiesDict(const std::string& text) {
    std::map<std::int32_t, VDPuppyLink> links;
    // Empty text means no puppies here, whereas ReadQueue lets the parser throw on it.
    if (text.empty()) return links;
    const json object = json::parse(text);
    if (!object.is_object()) throw std::invalid_argument("the puppies are not a JSON object");
    for (const auto& [key, value] : object.items()) {
        std::size_t used = 0;
        const long long index = std::stoll(key, &used);
        // Comparing the length used rejects keys with a tail: "12x" reads as 12 but uses two of
        // three characters.
        if (used != key.size() || index < std::numeric_limits<std::int32_t>::min() ||
            index > std::numeric_limits<std::int32_t>::max())
            throw std::invalid_argument("the puppy key " + key + " is not a server index");
        // Checked by hand because VDPuppyLink would read a non-object as an empty record.
        if (!value.is_object()) throw std::invalid_argument("the puppy " + key + " is not an object");
        links[static_cast<std::int32_t>(index)] = value.get<VDPuppyLink>();
    }
    return links;
}

std::string WriteQueue(const std::vector<VDPendingAction>& actions) { return Engine::Json::Write(actions); }

std::vector<VDPendingAction> ReadQueue(const std::string& text) {
    const json array = json::parse(text);
    if (!array.is_array()) throw std::invalid_argument("the queue is not a JSON array");
    std::vector<VDPendingAction> actions;
    for (const json& action : array) {
        if (!action.is_object()) throw std::invalid_argument("a queued action is not an object");
        actions.push_back(action.get<VDPendingAction>());
    }
    return actions;
}
} // namespace Pups
