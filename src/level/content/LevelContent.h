#pragma once

#include "platform/core/Component.h"

namespace Pups {
/// Template names of the dungeon's content.
namespace LevelTemplates {
inline constexpr const char* SPAWNER = "SpawnerPoint";
inline constexpr const char* BACKGROUND = "ParallaxBackground";
inline constexpr const char* INVISIBLE_WALL = "TileInvisibile";
inline constexpr const char* VOID_TILE = "TileVuoto";
inline constexpr const char* ARRIVAL_LOG = "TroncoUscita";
inline constexpr const char* RETURN_LOG = "TroncoEntrata";
} // namespace LevelTemplates

struct TilesetStruct;

/// Registers the tile, door, platform, spawn point and background
/// templates. Safe to call again.
void RegisterLevelContent();
/// The tile set the renderer of the gameplay scene uses (template names).
TilesetStruct DungeonTileset();

/// Sizes a platform's solid top and its pass-through volume to its
/// length once the length is known (long platforms learn it from the tile).
class PlatformSizer : public Engine::Component {
public:
    /// Length in cells; a long platform's MultiPlatform overrides it.
    int Cells = 1;
    /// Where the platform's left edge lies from the object's origin, in units.
    float LeftEdge = -2.56f;
    void Apply();

protected:
    void Start() override;
};
} // namespace Pups
