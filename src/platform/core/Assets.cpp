/*
 * Locates the content folder from the environment or from the executable's own path, which it
 * reads through Linux's /proc.
 */
#include "platform/core/Assets.h"

#include <cstdlib>
#include <system_error>

namespace Engine {

std::filesystem::path ExecutableFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

std::filesystem::path AssetsFolder() {
    if (const char* own = std::getenv("PUPS_ASSETS_DIR"); own != nullptr && *own != '\0')
        return std::filesystem::path(own);
    // For /usr/bin/game the prefix is /usr. An unknown executable folder leaves it empty, making
    // the final fallback relative to the working directory.
    const std::filesystem::path prefix = ExecutableFolder().parent_path();
    std::error_code error;
    if (const auto installed = prefix / "share" / "dungeon-pups" / "assets";
        std::filesystem::is_directory(installed, error))
        return installed;
    return prefix / "assets";
}

} // namespace Engine
