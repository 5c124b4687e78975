/*
 * Holds the player's profile and the roster, and answers questions about puppies, experience and
 * levels from them. Initialize must run first: it claims the singleton, registers the manager as
 * profile and data provider, loads the storage and builds the puppy entries. Those entries keep no
 * progress of their own but read it from the manager's storage.
 */
#include "game/GameManager.h"

#include "online/VandrelApi.h"
#include "online/VandrelAuth.h"

#include "platform/core/Log.h"
#include "platform/store/SettingsStore.h"

#include <stdexcept>

namespace Pups {
GameManager* GameManager::Singleton = nullptr;

// Keeps a plain pointer to the manager, which must therefore outlive the entry and stay at the
// same address.
PuppyInformation::PuppyInformation(const GameManager& manager, std::int32_t serverIndex, std::string name,
                                   std::string description, bool enabled)
    : Enabled(enabled),
      manager(&manager),
      serverIndex(serverIndex),
      name(std::move(name)),
      description(std::move(description)) {}

std::int32_t PuppyInformation::Exp() const {
    const auto& links = manager->Storage.PlayersPuppies;
    const auto found = links.find(serverIndex);
    return found == links.end() ? 0 : found->second.Exp;
}

// A puppy without a profile link is level 0, while a linked one with no experience is level 1.
std::int32_t PuppyInformation::Level() const {
    const auto& links = manager->Storage.PlayersPuppies;
    const auto found = links.find(serverIndex);
    return found == links.end() ? 0 : manager->LevelFromExp(found->second.Exp);
}

namespace {
Engine::SettingsStore& StoreOrShared(Engine::SettingsStore* store) {
    return store ? *store : Engine::SettingsStore::Shared();
}
} // namespace

// A null roster falls back to the default list, whose sprites are empty, and a null store to the
// shared one.
GameManager::GameManager(std::shared_ptr<const CharactersDatabase> roster, Engine::SettingsStore* store)
    : Storage(StoreOrShared(store)),
      CharactersRoster(roster ? std::move(roster)
                              : std::make_shared<const CharactersDatabase>(DefaultCharactersDatabase())) {}

GameManager::~GameManager() {
    // A manager that never became the singleton must leave the active one's registrations alone.
    if (Singleton != this) return;
    Singleton = nullptr;
    if (IPlayerProfile::Registered() == this) IPlayerProfile::Register(nullptr);
    if (IPlayerDataProvider::Registered() == this) IPlayerDataProvider::Register(nullptr);
}

void GameManager::Awake() {
    if (!Initialize()) {
        Engine::Destroy(&Object());
        return;
    }
    Engine::DontDestroyOnLoad(&Object());
}

bool GameManager::Initialize() {
    // A second manager is turned away before it touches anything shared, and Awake then destroys
    // its object. The current singleton may run this again, which reloads the storage and rebuilds
    // the entries.
    if (Singleton && Singleton != this) return false;
    Singleton = this;
    IPlayerProfile::Register(this);
    IPlayerDataProvider::Register(this);
    const DatabaseCharacterInfo* starter = CharactersRoster->FirstStarter();
    if (!starter) throw std::logic_error("The character database has no playable starter");
    Storage.Load(starter->ServerIndex);
    LevelsTotalExp = RunningLevelTotals();
    Puppies.clear();
    for (const DatabaseCharacterInfo& info : CharactersRoster->Puppies) {
        const bool added =
            Puppies.try_emplace(info.ServerIndex, *this, info.ServerIndex, info.Name, info.Description, info.IsPlayable)
                .second;
        if (!added) throw std::logic_error("Two puppies share the server index " + std::to_string(info.ServerIndex));
    }
    return true;
}

const IPuppyInformation* GameManager::CurrentPuppy() const {
    const auto found = Puppies.find(Storage.CurrentPuppyIndex);
    return found == Puppies.end() ? nullptr : &found->second;
}

std::int32_t GameManager::ProfilePuppyExp(std::int32_t serverIndex) const {
    const auto link = Storage.PlayersPuppies.find(serverIndex);
    return link != Storage.PlayersPuppies.end() ? link->second.Exp : 0;
}

const DatabaseCharacterInfo* GameManager::ProfilePuppyLook(std::int32_t serverIndex) const {
    if (!CharactersRoster) return nullptr;
    try {
        const DatabaseCharacterInfo& entry = CharactersRoster->Get(serverIndex);
        // An empty standing sprite marks an entry without art, which is then looked up in the
        // illustrated list instead.
        return entry.BodySprites.Stand.empty() ? &IllustratedCharactersDatabase()->Get(serverIndex) : &entry;
    } catch (const std::exception&) {
        // Get has logged the unknown index.
        return nullptr;
    }
}

PlayerProfileData GameManager::PlayerData() const {
    PlayerProfileData data;
    data.Name = Storage.PlayerName;
    data.Email = Storage.PlayerEmail;
    data.AvatarUrl = Storage.PlayerAvatarURL;
    data.Apple = Storage.MeleRosse;
    data.GoldenApple = Storage.MeleOro;
    data.Puppies = Storage.PlayersPuppies;
    return data;
}

// Returns the position of the first total above the given experience. With totals of 0, 100 and
// 250, for example, 120 is first exceeded at position 2, so the level is 2. Experience at or
// beyond the last total gives 10.
std::int32_t GameManager::LevelFromExp(std::int32_t TotalExp) const {
    if (TotalExp == 0) return 1;
    for (std::size_t i = 0; i < LevelsTotalExp.size(); ++i)
        if (TotalExp < LevelsTotalExp[i]) return static_cast<std::int32_t>(i);
    return 10;
}

void GameManager::DestroyData() {
    Store().DeleteAll();
    VandrelApi::Singleton().DestroyPlayer();
    if (VandrelAuth::Instance) VandrelAuth::Instance->DestroyData();
    // The entries in Puppies read the storage through the manager, so they see the blank profile
    // without being rebuilt.
    Storage = StorageDefinition(Store());
    Storage.Save();
    // The stored "CurrentPuppyIndex" is 0 now, so the starter default does not apply.
    Storage.Load(0);
}
} // namespace Pups
