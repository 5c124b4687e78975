#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Pups {
/// Names of the screens shown now: active objects tagged "Screen", sorted.
std::vector<std::string> ShownScreens();
/// The state of the scene's run ("Waiting", "Playing", "Finish"); none without one.
std::optional<std::string> SessionStateName();

/// The game's state at exit as JSON: frame, scene, screens, seed, session,
/// room, player, actors, pickups, hud, minimap, time scale and every key of
/// the settings store (read from its file, so
/// the store is flushed first). `runSeed` is the seed of the gameplay
/// random source, reported for a stored dungeon (which has no seed).
std::string DumpState(int frame, std::uint32_t runSeed);
/// Writes DumpState to a file; false with `error` set when it cannot.
bool WriteStateDump(const std::filesystem::path& path, int frame, std::uint32_t runSeed, std::string& error);
} // namespace Pups
