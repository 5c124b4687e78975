#pragma once

#include "game/CharactersDatabase.h"
#include "game/StorageDefinition.h"
#include "gameplay/GameplayLinks.h"
#include "online/PlayerDataProvider.h"

#include "platform/core/Component.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Pups {
class GameManager;

class IPuppyInformation {
public:
    virtual ~IPuppyInformation() = default;
    virtual std::int32_t ServerIndex() const = 0;
    virtual void SetServerIndex(std::int32_t value) = 0;
    virtual const std::string& PuppyName() const = 0;
    virtual const std::string& PuppyDescription() const = 0;
    virtual std::int32_t Level() const = 0;
    virtual std::int32_t Exp() const = 0;
};

/// A puppy of the roster as the screens see it; level and experience come
/// from the profile's link to it.
class PuppyInformation : public IPuppyInformation {
public:
    PuppyInformation(const GameManager& manager, std::int32_t serverIndex, std::string name, std::string description,
                     bool enabled);

    std::int32_t ServerIndex() const override { return serverIndex; }
    void SetServerIndex(std::int32_t value) override { serverIndex = value; }
    const std::string& PuppyName() const override { return name; }
    const std::string& PuppyDescription() const override { return description; }
    /// LevelFromExp of the link's experience; 0 without a link.
    std::int32_t Level() const override;
    /// The link's experience; 0 without a link.
    std::int32_t Exp() const override;

    bool Enabled = false;

private:
    const GameManager* manager;
    std::int32_t serverIndex;
    std::string name;
    std::string description;
};

/// The process-wide keeper of the player's progression. While it is the
/// Singleton it is also the profile the local player and the backend client
/// read.
class GameManager : public Engine::Component, public IPlayerProfile, public IPlayerDataProvider {
public:
    static GameManager* Singleton;

    /// `roster` defaults to the game's own puppies, `store` to the shared store.
    explicit GameManager(std::shared_ptr<const CharactersDatabase> roster = nullptr,
                         Engine::SettingsStore* store = nullptr);
    ~GameManager() override;

    StorageDefinition Storage;
    std::shared_ptr<const CharactersDatabase> CharactersRoster;
    // Filled here too, so LevelFromExp is right even before Initialize.
    std::array<std::int32_t, 10> LevelsTotalExp = RunningLevelTotals();
    std::map<std::int32_t, PuppyInformation> Puppies;

    std::int32_t CurrentCharacter() const { return Storage.CurrentPuppyIndex; }
    void SetCurrentCharacter(std::int32_t index) { Storage.CurrentPuppyIndex = index; }
    /// Null when the current index names no puppy of the roster.
    const IPuppyInformation* CurrentPuppy() const;

    /// 1 for 0; else the first level whose start is above the total, 10 past
    /// the last; 0 for a negative total.
    std::int32_t LevelFromExp(std::int32_t TotalExp) const;

    /// Erases the player here and on the backend and starts from an empty profile.
    void DestroyData();

    /// What creation does: becomes the Singleton, loads the profile and fills
    /// Puppies. False, doing nothing, when another instance is the Singleton.
    /// Awake calls it; code outside a scene (tools, tests) may call it directly.
    bool Initialize();

    const std::string& ProfilePlayerName() const override { return Storage.PlayerName; }
    std::int32_t ProfileCurrentPuppy() const override { return Storage.CurrentPuppyIndex; }
    std::int32_t ProfilePuppyExp(std::int32_t serverIndex) const override;
    /// A roster made without the art (tools, tests) lends the painted puppy.
    const DatabaseCharacterInfo* ProfilePuppyLook(std::int32_t serverIndex) const override;

    PlayerProfileData PlayerData() const override;
    void SavePlayerData() override { Storage.Save(); }

protected:
    void Awake() override;

private:
    Engine::SettingsStore& Store() const { return Storage.Store(); }
};
} // namespace Pups
