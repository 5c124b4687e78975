/*
 * Works out where the game keeps its files: an override set in the process wins, then the
 * environment, then a folder relative to the working directory. The answer is worked out anew on
 * each call, so a later SetDataFolder affects only later callers.
 */
#include "platform/store/DataFolder.h"

#include <cstdlib>
#include <mutex>

namespace Engine {

namespace {

std::mutex folderMutex;
std::optional<std::filesystem::path> folderOverride;

std::optional<std::filesystem::path> FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::filesystem::path(value);
}

} // namespace

std::filesystem::path DataFolder() {
    {
        // The mutex guards only the override and is released before the environment is read.
        std::lock_guard lock(folderMutex);
        if (folderOverride) return *folderOverride;
    }
    if (auto own = FromEnvironment("PUPS_DATA_DIR")) return *own;
    // A relative XDG_DATA_HOME is invalid and must be ignored.
    if (auto xdg = FromEnvironment("XDG_DATA_HOME"); xdg && xdg->is_absolute()) return *xdg / "dungeon-pups";
    if (auto home = FromEnvironment("HOME")) return *home / ".local" / "share" / "dungeon-pups";
    return std::filesystem::path("dungeon-pups-data");
}

void SetDataFolder(std::optional<std::filesystem::path> folder) {
    std::lock_guard lock(folderMutex);
    folderOverride = std::move(folder);
}

} // namespace Engine
