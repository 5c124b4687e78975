#pragma once

// A real gameplay scene on a small stored dungeon, with the profile, the
// backend queue and the sign-in on a store of the test's own, a stand-in home
// scene, and helpers to end a run the ways a run ends.

#include <filesystem>
#include <memory>
#include <string>

#include "../level/LevelWorld.h"
#include "game/BixGameSession.h"
#include "game/BixGameSessionUI.h"
#include "online/VandrelApi.h"
#include "platform/core/Log.h"
#include "platform/store/SettingsStore.h"

namespace Pups::Testing {
class RunWorld {
public:
    /// `tutorialRoom`: the run is in a stand-in tutorial room (IsTutorial set).
    explicit RunWorld(bool tutorialRoom = false, int storedTutorial = 0);
    ~RunWorld();

    std::filesystem::path folder;
    Engine::LogCapture log;
    std::unique_ptr<Engine::SettingsStore> store;
    std::unique_ptr<VandrelApi> api;
    std::unique_ptr<LevelWorld> world;

    /// Frames until the run is being played and the entry curtain is gone.
    bool UntilPlaying();
    BixGameSessionUI* Ui() const;
    bool HomeLoaded() const;
    void Kill(LocalBunnyPlayer& player) const;
    /// The names of the active objects tagged "Screen".
    std::vector<std::string> Screens() const;
    /// The store as another process would read it from the file.
    std::unique_ptr<Engine::SettingsStore> Reread() const;
    int QueuedResults() const;
    int QueuedUnlocks() const;
};

std::vector<std::uint8_t> SmallDungeon();
} // namespace Pups::Testing
