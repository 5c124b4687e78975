#pragma once

#include "generation/Layers.h"

#include <cstdint>
#include <vector>

namespace KorvanSystem::KS::Builder {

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

    /// Tiles of a room not in "default", in SequenceTiles order.
    struct RoomTiles {
        std::vector<Tile*> InvisibleWalls;
        std::vector<Tile*> Doors;
        /// Where the open right walls are, row by row: a platform is never
        /// laid over one, and every pick asks.
        std::vector<std::uint8_t> RightWallAt;
        std::int32_t Width = 0;
        std::int32_t Height = 0;

        bool RightWall(std::int32_t x, std::int32_t y) const {
            return x >= 0 && y >= 0 && x < Width && y < Height &&
                   RightWallAt[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)] != 0;
        }
    };

private:
    void PlaceInCell(BuildContext& context, Room& room, std::int32_t cell, const RoomTiles& open);
};

} // namespace KorvanSystem::KS::Builder
