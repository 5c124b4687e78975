#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "level/LevelLinks.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace Pups {
class CharactersDatabase;
class LevelHandler;
class LocalBunnyPlayer;

/// The run's counts handed to the end of the run.
class StatisticsRef {
public:
    std::int32_t GoldenApple = 0;
    std::int32_t Apple = 0;
    std::int32_t ExpIniziale = 0;
};

using UtcTime = std::chrono::system_clock::time_point;

/// What a run keeps across a scene change besides the player.
struct SaveStateBag {
    std::optional<UtcTime> EndsAt;
    UtcTime StartedAt;
    float RealGameplayTime = 0;
};

/// One run: creates or takes over the player, restarts the level, counts
/// the run's time and keeps its state.
class BixGameSession : public Engine::Component, public ILevelSession {
public:
    enum class StateEnum : std::uint8_t {
        Waiting = 0,
        Playing = 1,
        Finish = 2,
    };

    /// Seconds between the player's death and the end of the run.
    static constexpr float DEATH_COUNTDOWN = 3.0f;

    std::shared_ptr<const CharactersDatabase> GameDatabase;
    bool HasWon = false;
    std::shared_ptr<StatisticsRef> GameStats;
    std::shared_ptr<StatisticsRef> GameTotalStats;
    StateEnum State = StateEnum::Waiting;
    std::optional<UtcTime> EndsAt;
    UtcTime StartedAt{};
    float RealGameplayTime = 0;
    Engine::Handle<LocalBunnyPlayer> CurrentPlayer;
    Engine::Handle<Pups::LevelHandler> LevelHandler;
    bool AutoStart = false;
    bool IsTutorial = false;
    float closeInSec = 0;
    bool isClosing = false;

    /// The player object kept for the next scene, and the run's times.
    static Engine::Handle<Engine::GameObject> SavedCurrentPlayer;
    static std::unique_ptr<SaveStateBag> SavedState;
    /// When set, every run started ends this long after its start.
    static std::optional<std::chrono::milliseconds> RunTimeLimit;

    static const Engine::MessageTable& Messages();

    void StartGame() override;
    virtual void FinishGame(bool hasWon, std::shared_ptr<StatisticsRef> gameStats);
    void PlayerHasWon(LocalBunnyPlayer* Player) override;
    virtual void UpdateWaiting() {}
    virtual void UpdateFinishing() {}
    virtual void UpdatePlaying();

    /// Loads the active scene again.
    void ResetGame();
    /// Keeps the player and the run's times for the next scene.
    void SaveStateForNextLoading() override;
    /// The player's counts as the end of the run reads them.
    std::shared_ptr<StatisticsRef> StatsFromPlayer() const;

    LocalBunnyPlayer* SessionPlayer() const override;
    Pups::LevelHandler* SessionLevelHandler() const override;

protected:
    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
};
} // namespace Pups
