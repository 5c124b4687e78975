/*
 * Copies the player's profile between plain fields and the settings store, and merges a remote
 * record into it. Load has to run before the fields mean anything, since a fresh object holds only
 * defaults, and Save writes them back under the same keys. UpdateFrom changes the fields in memory
 * alone, so its result lasts only if Save follows. The puppies travel through the store as one
 * text value.
 */
#include "game/StorageDefinition.h"

#include "online/DamagedSetting.h"

#include "platform/core/Log.h"
#include "platform/store/SettingsStore.h"

#include <algorithm>
#include <vector>

namespace Pups {
StorageDefinition::StorageDefinition() : store(&Engine::SettingsStore::Shared()) {}

StorageDefinition::StorageDefinition(Engine::SettingsStore& store) : store(&store) {}

void StorageDefinition::Load(std::int32_t defaultPuppyIndex) {
    CurrentPuppyIndex = store->GetInt("CurrentPuppyIndex", defaultPuppyIndex);
    MeleOro = store->GetInt("MeleOro", 0);
    MeleRosse = store->GetInt("MeleRosse", 0);
    PlayerName = store->GetString("PlayerName");
    PlayerEmail = store->GetString("PlayerEmail");
    PlayerAvatarURL = store->GetString("PlayerAvatarURL");
    TotalGames = store->GetInt("TotalGames", 0);
    TotalWin = store->GetInt("TotalWin", 0);
    TotalLose = store->GetInt("TotalLose", 0);

    const std::string puppies = store->GetString("PlayersPuppiesDict");
    try {
        PlayersPuppies = ReadPuppiesDict(puppies);
    } catch (const std::exception& e) {
        // The profile is the player's only copy: never drop it silently.
        const std::string backup = KeepDamagedSetting(*store, "PlayersPuppiesDict", puppies);
        Engine::Log::Error("PlayersPuppiesDict cannot be read (" + std::string(e.what()) + "); kept under " + backup +
                           ", starting with no puppies");
        // A failed read leaves the map as it was, so entries from an earlier Load have to be
        // dropped here.
        PlayersPuppies.clear();
    }
}

void StorageDefinition::Save() const {
    store->SetInt("CurrentPuppyIndex", CurrentPuppyIndex);
    store->SetInt("MeleOro", MeleOro);
    store->SetInt("MeleRosse", MeleRosse);
    store->SetString("PlayerName", PlayerName);
    store->SetString("PlayerEmail", PlayerEmail);
    store->SetString("PlayerAvatarURL", PlayerAvatarURL);
    store->SetString("PlayersPuppiesDict", WritePuppiesDict(PlayersPuppies));
    store->SetInt("TotalLose", TotalLose);
    store->SetInt("TotalGames", TotalGames);
    store->SetInt("TotalWin", TotalWin);
}

bool StorageDefinition::PlayerHasStarter() const {
    // Only a state of exactly 2 counts; a puppy in state 1 satisfies HasUnlocked but not this.
    return std::any_of(PlayersPuppies.begin(), PlayersPuppies.end(),
                       [](const auto& entry) { return entry.second.Unlocked == 2; });
}

bool StorageDefinition::HasUnlocked(std::int32_t serverIndex) const {
    // Matches the IdPuppy inside the record rather than the map key, hence the scan. An index
    // without an entry counts as locked.
    const auto found = std::find_if(PlayersPuppies.begin(), PlayersPuppies.end(),
                                    [&](const auto& entry) { return entry.second.IdPuppy == serverIndex; });
    return found != PlayersPuppies.end() && found->second.Unlocked != 0;
}

void StorageDefinition::UpdateFrom(const VDAPIPlayers& data) {
    Engine::Log::Message("UpdateFrom: " + (data.Puppies ? WriteLinkList(*data.Puppies) : std::string("null")));
    // A record without stats says nothing about the apples: keep the local ones.
    if (data.Stats) {
        MeleRosse = data.Stats->Apple;
        MeleOro = data.Stats->GoldenApple;
    }
    // The apples are already taken over by now; without a puppy list the local puppies stay
    // untouched.
    if (!data.Puppies) {
        Engine::Log::Message("Remote puppies is null!");
        return;
    }
    std::vector<VDPuppyLink> remote = *data.Puppies;
    // The stable sort keeps repeated links for one puppy in their received order, so of two with
    // the same date the first is kept.
    std::stable_sort(remote.begin(), remote.end(),
                     [](const VDPuppyLink& a, const VDPuppyLink& b) { return a.IdPuppy < b.IdPuppy; });
    // Puppies known only locally are not visited: the merge adds and replaces but removes nothing.
    for (const VDPuppyLink& link : remote) {
        const std::string id = std::to_string(link.IdPuppy);
        const auto local = PlayersPuppies.find(link.IdPuppy);
        if (local == PlayersPuppies.end()) {
            PlayersPuppies[link.IdPuppy] = link;
            Engine::Log::Message("Remote Puppy " + id + " has " + std::to_string(link.Unlocked) + " unlocked state");
            continue;
        }
        // The later date wins and a tie keeps the local link: remote 10:05 replaces local 10:00,
        // remote 10:00 does not.
        const auto remoteTime = ParsePlainTime(link.UpdatedAt.value_or(""));
        const auto localTime = ParsePlainTime(local->second.UpdatedAt.value_or(""));
        // An unreadable date never wins: the local copy is the authoritative one.
        if (remoteTime && (!localTime || *remoteTime > *localTime)) {
            local->second = link;
            Engine::Log::Message("Remote Puppy " + id + " has " + std::to_string(link.Unlocked) + " unlocked state");
        } else
            Engine::Log::Message("Remote Puppy " + id + " is older. Local puppy has " +
                                 std::to_string(local->second.Unlocked) + " unlocked state");
    }
}
} // namespace Pups
