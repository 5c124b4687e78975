#pragma once

#include <filesystem>
#include <string>

namespace Pups
{
    /// The game's state at exit as JSON: frame, scene, seed, room, player,
    /// actors and every key of the settings store (read from its file, so
    /// the store is flushed first).
    std::string DumpState(int frame);
    /// Writes DumpState to a file; false with `error` set when it cannot.
    bool WriteStateDump(const std::filesystem::path& path, int frame, std::string& error);
}
