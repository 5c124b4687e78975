#pragma once

#include "online/Records.h"

#include <cstdint>
#include <map>
#include <string>

namespace Engine {
class SettingsStore;
}

namespace Pups {
/// The player profile, kept in the settings store.
class StorageDefinition {
public:
    /// An empty profile on the shared settings store.
    StorageDefinition();
    explicit StorageDefinition(Engine::SettingsStore& store);

    std::int32_t CurrentPuppyIndex = 0;
    std::string PlayerName;
    std::int32_t MeleOro = 0;
    std::int32_t MeleRosse = 0;
    std::string PlayerEmail;
    std::string PlayerAvatarURL;
    std::int32_t TotalGames = 0;
    std::int32_t TotalWin = 0;
    std::int32_t TotalLose = 0;
    /// Keyed by the puppy's server index.
    std::map<std::int32_t, VDPuppyLink> PlayersPuppies;

    /// Reads every field; "CurrentPuppyIndex" defaults to `defaultPuppyIndex`.
    /// A "PlayersPuppiesDict" that cannot be read is kept under a backup key
    /// (logged) and the map starts empty, so the game still starts.
    void Load(std::int32_t defaultPuppyIndex);
    /// Writes every field; does not flush the store.
    void Save() const;

    bool PlayerHasStarter() const;
    bool HasUnlocked(std::int32_t serverIndex) const;
    void UpdateFrom(const VDAPIPlayers& data);

    Engine::SettingsStore& Store() const { return *store; }

private:
    Engine::SettingsStore* store;
};
} // namespace Pups
