// The one place where the game's scenes and extra command-line options are
// registered; main.cpp calls these before anything is loaded.
#include "GameScenes.h"

#include "game/GamePlayScene.h"
#include "platform/sandbox/SandboxScene.h"
#include "screens/HomeScene.h"

namespace Pups {

void RegisterGameOptions(OptionTable& table) {
    // The test interface's options are built into the table; options of
    // scenes registered below go here.
    (void)table;
}

void RegisterGameScenes(const GameOptions& options) {
    (void)options;
    RegisterLevelScenes();
    RegisterHomeScene();
    // Every gameplay scene shows a freed puppy over the game.
    static const bool added = (GamePlaySceneOptions::Next().ExtraParts.push_back(AddUnlockedPupScreen), true);
    (void)added;
    Engine::RegisterSandboxScene();
}

} // namespace Pups
