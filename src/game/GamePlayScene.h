#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Engine {
class Scene;
}

namespace Pups {
/// How the next "GamePlayScene" is made (set by the game binary and tests
/// before loading it).
struct GamePlaySceneOptions {
    /// A given seed instead of the clock's.
    std::optional<std::int32_t> Seed;
    /// A stored dungeon file's bytes, played instead of a generated one.
    std::optional<std::vector<std::uint8_t>> Dungeon;
    std::int32_t MaxRooms = 20;
    /// Folder of the room template images.
    std::string RoomsFolder;
    /// Parts the libraries above add to every gameplay scene, run last.
    std::vector<std::function<void(Engine::Scene&)>> ExtraParts;

    static GamePlaySceneOptions& Next();
};

inline constexpr const char* GAMEPLAY_SCENE = "GamePlayScene";

/// Registers "GamePlayScene" and "LoadingScene" and the dungeon's content.
void RegisterLevelScenes();
void BuildGamePlayScene(Engine::Scene& scene);
void BuildLoadingScene(Engine::Scene& scene);
} // namespace Pups
