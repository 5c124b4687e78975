#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "level/LevelLinks.h"
#include "level/TransitionController.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Task.h"
#include "platform/core/Templates.h"

namespace KorvanSystem::KS {
class Dungeon;
class Room;
class Tile;
} // namespace KorvanSystem::KS

namespace Pups {
class KorvanDungeonGenerator;

/// Door templates, one per wall kind.
struct DoorStruct {
    Engine::Prefab TileTerreno;
    Engine::Prefab TileSoffitto;
    Engine::Prefab TilePareteSinistra;
    Engine::Prefab TilePareteDestra;
};

/// Platform templates: the arrays are indexed by width - 1 (widths 1 to 3).
struct PlatformsTemplateStruct {
    std::array<Engine::Prefab, 3> AirPlatforms;
    std::array<Engine::Prefab, 3> WallPlatformsDx;
    std::array<Engine::Prefab, 3> WallPlatformsSx;
    Engine::Prefab ExtPlatforms;
};

struct TilesetStruct {
    Engine::Prefab VoidTilePrefab;
    Engine::Prefab TileTerreno;
    Engine::Prefab TilePareteSinistra;
    Engine::Prefab TilePareteDestra;
    Engine::Prefab TileAngoloSinistroAlto;
    Engine::Prefab TileAngoloDestroAlto;
    Engine::Prefab TileAngoloSinistroBasso;
    Engine::Prefab TileAngoloDestroBasso;
    Engine::Prefab TileSoffitto;
    DoorStruct Doors;
    DoorStruct FinalDoors;
    PlatformsTemplateStruct Platforms;
};

/// Builds the scene objects of the dungeon, one room per step, behind
/// the loading overlay, then announces it with "OnKSDungeonReady".
class KorvanDungeonRenderer : public Engine::Component {
public:
    static constexpr float TILE_SIZE = 5.12f;
    /// The frame ends after this many tiles...
    static constexpr int TILES_PER_FRAME = 4;
    /// ...and at every platform that brings the count to a multiple of this.
    static constexpr int PLATFORM_TICKS_PER_FRAME = 6;

    TilesetStruct Tileset;
    Engine::Prefab SpawnerPrefab;
    Engine::Handle<KorvanDungeonGenerator> generator;
    /// Shown while the rooms are built; without one they are built bare.
    ILoadingOverlay* LoadingOverlay = nullptr;

    /// The dungeon once every room is built; null before.
    const KorvanSystem::KS::Dungeon* RendererdDungeon() const { return rendered; }

    Engine::Task GenerateDungeon(KorvanSystem::KS::Dungeon* dungeon);
    Engine::Task GenerateRoom(KorvanSystem::KS::Dungeon* dungeon, KorvanSystem::KS::Room* room);
    Engine::Prefab GetPrefabFromTile(const KorvanSystem::KS::Room& room, const KorvanSystem::KS::Tile& tile) const;
    Engine::Prefab GetPlatformFromTile(const KorvanSystem::KS::Room& room, const KorvanSystem::KS::Tile& tile) const;
    /// The platform of `width` tiles from (x, y), wall joints by its neighbours.
    Engine::Prefab GetPlatformForRun(const KorvanSystem::KS::Room& room, std::int32_t x, std::int32_t y,
                                     std::int32_t width) const;

    /// A stretch of a platform the level builds.
    struct PlatformRun {
        std::int32_t X = 0;
        std::int32_t Width = 0;
        bool operator==(const PlatformRun&) const = default;
    };
    /// The stretches of the platform starting on `tile` that lie inside the
    /// room and clear of masonry. Generation lays a platform's length without
    /// looking at what it crosses, so a plank may run into a ceiling block, a
    /// corner or past the room's edge; only the open parts are built.
    static std::vector<PlatformRun> PlayedPlatformRuns(const KorvanSystem::KS::Room& room,
                                                       const KorvanSystem::KS::Tile& tile);
    static std::int32_t RoomsIndex(const KorvanSystem::KS::Dungeon& dungeon, const KorvanSystem::KS::Room* room);

protected:
    void Start() override;

private:
    const KorvanSystem::KS::Dungeon* rendered = nullptr;
};

/// The transition a door plays, from the side of the room it is in; a
/// direction outside the four keeps `fallback`.
AnimTypeEnum TransitionForDirection(std::int32_t direction, AnimTypeEnum fallback);
} // namespace Pups
