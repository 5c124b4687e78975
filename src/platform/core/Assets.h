#pragma once

#include <filesystem>

namespace Engine {

/// The folder of the running executable; empty when the system cannot tell.
std::filesystem::path ExecutableFolder();

/// Where the game's content (rooms, ...) is read from, found at run time so a
/// build or an installation can be moved: $PUPS_ASSETS_DIR when set; else,
/// with the executable in <prefix>/bin, <prefix>/share/dungeon-pups/assets
/// when that folder exists (an installed tree), otherwise <prefix>/assets
/// (the build tree, which gets a copy of the source tree's assets/).
std::filesystem::path AssetsFolder();

} // namespace Engine
