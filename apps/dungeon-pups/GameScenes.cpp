// The one place where the game's scenes and extra command-line options are
// registered; main.cpp calls these before anything is loaded.
#include "GameScenes.h"

#include "platform/sandbox/SandboxScene.h"

namespace Pups {

void RegisterGameOptions(OptionTable& table) {
    (void)table;  // scene owners add their options here with table.Add / table.AddExtra
}

void RegisterGameScenes(const GameOptions& options) {
    (void)options;
    Engine::RegisterSandboxScene();
}

}  // namespace Pups
