#pragma once

#include <filesystem>
#include <optional>

namespace Engine {

/// The folder that holds the game's own files (settings, device identifier,
/// log). Chosen in this order: the folder given to SetDataFolder (the
/// --profile-dir option, tests), $PUPS_DATA_DIR, $XDG_DATA_HOME/dungeon-pups,
/// ~/.local/share/dungeon-pups, and ./dungeon-pups-data when there is no home.
/// The folder is not created here; whoever writes into it creates it.
std::filesystem::path DataFolder();

/// Overrides the data folder for the rest of the process; nullopt goes back
/// to the environment. Does not move anything already opened elsewhere.
void SetDataFolder(std::optional<std::filesystem::path> folder);

} // namespace Engine
