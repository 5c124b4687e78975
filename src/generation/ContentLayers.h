#pragma once

#include "generation/Layers.h"

#include <cstdint>
#include <span>
#include <vector>

namespace KorvanSystem::KS::Builder {

/// One teleport log sunk into the top floor row of the start room (the
/// arrival log, at column 8 when it can) and of every dead-end room.
class GeneratePipesLayer final : public AbstractGenerateObjectsLayer {
public:
    Sequence<ActionPtr> Actions(BuildContext& context) override;
    bool IsValidTile(BuildContext& context, Room& room, Tile& tile) override;
    void AddRules(Ruleset&, TileInfo&, std::span<TileInfo>, Room&) override {}
    void SetObjectIdOnTile(BuildContext& context, Tile& tile, std::int32_t objectId) override;
};

/// Diagonal clusters of apples over the open space; about one in ten golden.
class GenerateCurrencyLayer final : public AbstractGenerateObjectsLayer {
public:
    /// Golden when the apple tile's own generator draws below this.
    static constexpr double GOLDEN_CHANCE = 0.10000000149011612;

    Sequence<ActionPtr> Actions(BuildContext& context) override;
    void AddRules(Ruleset& rules, TileInfo& randomTile, std::span<TileInfo> allTiles, Room& room) override;
    void SetObjectIdOnTile(BuildContext& context, Tile& tile, std::int32_t objectId) override;

private:
    Room* currentRoom = nullptr;
};

/// Enemies on the ground of every room but the start room, one per unit.
class GenerateMobsLayer final : public AbstractGenerateObjectsLayer {
public:
    std::vector<Room*> GetRooms(BuildContext& context) override;
    bool IsValidTile(BuildContext& context, Room& room, Tile& tile) override;
    void AddRules(Ruleset& rules, TileInfo& randomTile, std::span<TileInfo> allTiles, Room& room) override;
    void SetObjectIdOnTile(BuildContext& context, Tile& tile, std::int32_t objectId) override;
};

/// Up to two props per room but the start room; prop 0 is the door key.
class GeneratePropsLayer final : public AbstractGenerateObjectsLayer {
public:
    std::vector<Room*> GetRooms(BuildContext& context) override;
    bool IsValidTile(BuildContext& context, Room& room, Tile& tile) override;
    /// Two attempts with three or more candidates; none (and no draw) below three.
    std::int32_t CalcHowMany(BuildContext& context, std::span<TileInfo> tiles) override;
    void AddRules(Ruleset& rules, TileInfo& randomTile, std::span<TileInfo> allTiles, Room& room) override;
    void SetObjectIdOnTile(BuildContext& context, Tile& tile, std::int32_t objectId) override;
};

/// Shared shape of the trap layers: every room but the start room, free
/// tile, one trap per unit, the object in the Trap slot.
class AbstractTrapsLayer : public AbstractGenerateObjectsLayer {
public:
    Sequence<ActionPtr> Actions(BuildContext& context) override;
    std::vector<Room*> GetRooms(BuildContext& context) override;
    void AddRules(Ruleset& rules, TileInfo& randomTile, std::span<TileInfo> allTiles, Room& room) override;
    void SetObjectIdOnTile(BuildContext& context, Tile& tile, std::int32_t objectId) override;

protected:
    AbstractTrapsLayer(std::int32_t paramsBase, std::int32_t xSize, std::int32_t ySize)
        : paramsBase(paramsBase), xSize(xSize), ySize(ySize) {}

    /// Tiles of the top-middle unit of every sub-room not yet used.
    Sequence<Tile&> TopMiddleUnits(BuildContext& context, Room& room);
    /// The shared test of hanging traps (axes and rocks) with a block of
    /// blockWidth x blockHeight tiles to the right and below.
    bool HangingTrapIsValid(Room& room, Tile& tile, std::int32_t blockWidth, std::int32_t blockHeight) const;
    /// A start point in the tile's column or just below it.
    bool StarterNear(const Room& room, const Tile& tile) const;

private:
    bool RoomHasHangingTrap(const Room& room) const;

    std::int32_t paramsBase;
    std::int32_t xSize;
    std::int32_t ySize;
    // While the placement loop runs, whether the room it works on holds an
    // axe or rock: the loop's own writes are the only way one appears.
    bool running = false;
    mutable const Room* hangingRoom = nullptr;
    mutable bool hangingFound = false;
};

/// Ground traps on the landing surface.
class GenerateTrapsLayer final : public AbstractTrapsLayer {
public:
    GenerateTrapsLayer() : AbstractTrapsLayer(0, 1, 1) {}
    bool IsValidTile(BuildContext& context, Room& room, Tile& tile) override;
};

/// One swinging axe per room, hung under the ceiling.
class GenerateAxesTrapsLayer final : public AbstractTrapsLayer {
public:
    static constexpr std::int32_t AXE_SIZE = 3;
    static constexpr std::int32_t MIN_ID = 2000;

    GenerateAxesTrapsLayer() : AbstractTrapsLayer(MIN_ID, AXE_SIZE, AXE_SIZE) {}
    Sequence<Tile&> GetTiles(BuildContext& context, Room& room) override;
    bool IsValidTile(BuildContext& context, Room& room, Tile& tile) override;
};

/// Traps hanging from the ceiling tiles.
class GenerateCeilTrapsLayer final : public AbstractTrapsLayer {
public:
    static constexpr std::int32_t TRAP_SIZE = 1;
    static constexpr std::int32_t MIN_TRAP_ID = 1500;

    GenerateCeilTrapsLayer() : AbstractTrapsLayer(MIN_TRAP_ID, TRAP_SIZE, TRAP_SIZE) {}
    Sequence<Tile&> GetTiles(BuildContext& context, Room& room) override;
    bool IsValidTile(BuildContext& context, Room& room, Tile& tile) override;
};

/// Big falling rocks; not part of the standard pass order.
class GenerateBigTrapsLayer final : public AbstractTrapsLayer {
public:
    static constexpr std::int32_t SIZE_X = 3;
    static constexpr std::int32_t SIZE_Y = 8;
    static constexpr std::int32_t MIN_ID = 3000;

    GenerateBigTrapsLayer() : AbstractTrapsLayer(MIN_ID, SIZE_X, SIZE_Y) {}
    Sequence<Tile&> GetTiles(BuildContext& context, Room& room) override;
    bool IsValidTile(BuildContext& context, Room& room, Tile& tile) override;
};

/// Steps under ceiling doors and random floating platforms in every cell.
class GeneratePlatformsLayer final : public AbstractLayerBuilder {
public:
    /// A candidate tile of one cell.
    struct TileInfo {
        explicit TileInfo(KS::Tile& tile) : Tile(&tile) {}
        KS::Tile* Tile;
        std::int32_t PlatformSize = 0;
        double PlatformPercent = 100;
        /// Columns X - 1 .. X + PlatformSize, rows Y - 1 .. Y + 2.
        std::vector<Cell> Area() const;
        /// The platform's own tiles.
        std::vector<Cell> InnerArea() const;
    };

    /// Numbers the platforms for the whole process; never reset.
    static inline std::int32_t PlatformId = 0;

    Sequence<ActionPtr> Actions(BuildContext& context) override;
    /// False when two platforms of the current room have overlapping areas.
    bool CheckRules(BuildContext& context) override;
    /// The box of a placed platform's tile: its columns t.X .. t.X + XSize, rows t.Y - 1 .. t.Y + 2.
    static std::vector<Cell> Area(const Tile& t);

private:
    /// Tiles of a room not in "default", in SequenceTiles order.
    struct RoomTiles {
        std::vector<Tile*> InvisibleWalls;
        std::vector<Tile*> Doors;
        std::vector<Tile*> RightWalls;
    };
    void PlaceInCell(BuildContext& context, Room& room, std::int32_t cell, const RoomTiles& open);
};

} // namespace KorvanSystem::KS::Builder
