#pragma once

// What the level needs from the game above it (the run's session, the loading
// overlay). The game implements these and hands them over, so the level
// depends on neither.

#include "gameplay/GameplayLinks.h"
#include "platform/core/Task.h"

namespace Pups {
class LevelHandler;

/// The run as the level's pieces see it (the game session implements it).
class ILevelSession : public IGameSession {
public:
    /// Makes or takes over the player and restarts the level (once it is built).
    virtual void StartGame() = 0;
    virtual void PlayerHasWon(LocalBunnyPlayer* Player) = 0;
    /// Keeps the player and the run's times for the next scene.
    virtual void SaveStateForNextLoading() = 0;
    /// The level the run restarted when it started; null before.
    virtual LevelHandler* SessionLevelHandler() const = 0;
};

/// The overlay shown while the renderer builds the rooms (the loading screen).
class ILoadingOverlay {
public:
    virtual ~ILoadingOverlay() = default;
    /// Starts showing that screen of the overlay; IsShown turns true once it is up.
    virtual void Open(int screen) = 0;
    virtual bool IsShown() const = 0;
    /// 0 to 1; ignored while no overlay is up.
    virtual void SetProgress(float progress) = 0;
    /// Ends once the overlay is gone.
    virtual Engine::Task Close() = 0;
};
} // namespace Pups
