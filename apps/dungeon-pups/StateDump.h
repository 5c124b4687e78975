#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Pups {
/// The game's state at exit as JSON: frame, scene, seed, room, player,
/// actors and every key of the settings store (read from its file, so
/// the store is flushed first). `runSeed` is the seed of the gameplay
/// random source, reported for a stored dungeon (which has no seed).
std::string DumpState(int frame, std::uint32_t runSeed);
/// Writes DumpState to a file; false with `error` set when it cannot.
bool WriteStateDump(const std::filesystem::path& path, int frame, std::uint32_t runSeed, std::string& error);
} // namespace Pups
