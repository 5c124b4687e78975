#pragma once

#include "GameOptions.h"

namespace Pups {

/// Adds the options of the game's scenes and services to the command line.
void RegisterGameOptions(OptionTable& table);
/// Registers every scene the game can load by name (build order = call order).
void RegisterGameScenes(const GameOptions& options);

} // namespace Pups
