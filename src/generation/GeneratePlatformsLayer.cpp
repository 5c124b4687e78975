#include "generation/GeneratePlatformsLayer.h"

#include <algorithm>

namespace KorvanSystem::KS::Builder {

namespace {

constexpr std::int32_t ATTEMPT_BUDGET = 100;
constexpr std::int32_t MIN_PLATFORMS = 3;

struct Box {
    std::int32_t Left, Right, Top, Bottom; // inclusive bounds

    bool Overlaps(const Box& other) const {
        return Left <= other.Right && other.Left <= Right && Top <= other.Bottom && other.Top <= Bottom;
    }
    bool Contains(std::int32_t x, std::int32_t y) const { return x >= Left && x <= Right && y >= Top && y <= Bottom; }
};

using TileInfo = GeneratePlatformsLayer::TileInfo;

Box AreaBox(const TileInfo& info) {
    return {info.Tile->X - 1, info.Tile->X + info.PlatformSize, info.Tile->Y - 1, info.Tile->Y + 2};
}

/// The candidates of one cell, in the order the draws index them: per unit
/// column the top row of its top unit, its whole middle unit and the bottom
/// row of its bottom unit; then every open invisible wall of the room.
std::vector<TileInfo> CellEntries(Room& room, std::int32_t cell, const std::vector<Tile*>& invisibleWalls) {
    std::vector<TileInfo> entries;
    std::vector<Tile*> unit;
    for (std::int32_t ux = 0; ux < 3; ++ux) {
        unit.clear();
        room.ForEachUnitTile(cell, ux, 0, [&](Tile& tile) { unit.push_back(&tile); });
        for (Tile* tile : unit) {
            if (tile->Y == unit.front()->Y) { entries.emplace_back(*tile); }
        }
        room.ForEachUnitTile(cell, ux, 1, [&](Tile& tile) { entries.emplace_back(tile); });
        unit.clear();
        room.ForEachUnitTile(cell, ux, 2, [&](Tile& tile) { unit.push_back(&tile); });
        for (Tile* tile : unit) {
            if (tile->Y == unit.back()->Y) { entries.emplace_back(*tile); }
        }
    }
    for (Tile* tile : invisibleWalls) { entries.emplace_back(*tile); }
    return entries;
}

/// Takes every entry near a platform already standing (a step, or one of an
/// earlier cell) out of the draw.
void BlockAroundStandingPlatforms(std::vector<TileInfo>& entries) {
    for (const TileInfo& placed : entries) {
        if (!placed.Tile->Platform) { continue; }
        const Box box = AreaBox(placed);
        for (TileInfo& other : entries) {
            if (box.Contains(other.Tile->X, other.Tile->Y)) { other.PlatformPercent = 0; }
        }
    }
}

/// The random platforms of one cell, drawn one pick at a time from the
/// entries still live. The live and platformed lists change only when a
/// platform is written, so they are rebuilt only then, not per pick.
class CellPlacement {
public:
    CellPlacement(std::vector<TileInfo>& entries, const std::vector<Tile*>& doors,
                  const GeneratePlatformsLayer::RoomTiles& open)
        : entries(entries), doors(doors), open(open) {}

    /// Up to wanted platforms; a rejected pick spends the budget too.
    void Place(IRandomSource& random, std::int32_t wanted) {
        Refresh();
        for (std::int32_t budget = ATTEMPT_BUDGET; budget > 0 && !live.empty();) {
            --budget;
            TileInfo& chosen = *live[static_cast<size_t>(random.Next(0, static_cast<std::int32_t>(live.size()) - 1))];
            const std::int32_t saved = chosen.PlatformSize;
            chosen.PlatformSize = random.Next(2, 8);
            const Box area = AreaBox(chosen);
            if (!Fits(chosen, area)) {
                chosen.PlatformSize = saved;
                continue;
            }
            Write(chosen, area);
            if (wanted < 2) { return; }
            --wanted;
        }
    }

private:
    void Refresh() {
        live.clear();
        platformed.clear();
        for (TileInfo& entry : entries) {
            if (entry.PlatformPercent > 0) { live.push_back(&entry); }
            if (entry.Tile->Platform) { platformed.push_back(&entry); }
        }
    }

    /// Clear of the other platforms' areas and of doors, and not laid over a
    /// right wall. The tests are pure, so the cheapest goes first.
    bool Fits(const TileInfo& chosen, const Box& area) const {
        // The platform's own tiles: one row from its tile to the right.
        for (std::int32_t x = chosen.Tile->X; x < chosen.Tile->X + chosen.PlatformSize; ++x) {
            if (open.RightWall(x, chosen.Tile->Y)) { return false; }
        }
        const bool noDoor =
            std::none_of(doors.begin(), doors.end(), [&area](const Tile* t) { return area.Contains(t->X, t->Y); });
        if (!noDoor) { return false; }
        return std::none_of(platformed.begin(), platformed.end(),
                            [&](const TileInfo* e) { return e != &chosen && area.Overlaps(AreaBox(*e)); });
    }

    /// The whole box takes the platform's object, so the entries in it are
    /// used; only the chosen tile's object carries the length.
    void Write(TileInfo& chosen, const Box& area) {
        ++GeneratePlatformsLayer::PlatformId;
        for (TileInfo& entry : entries) {
            if (area.Contains(entry.Tile->X, entry.Tile->Y)) {
                entry.Tile->Platform = Tile::TileObject(GeneratePlatformsLayer::PlatformId, chosen.PlatformSize);
                entry.PlatformPercent = 0;
            }
        }
        chosen.Tile->Platform->XSize = chosen.PlatformSize;
        Refresh();
    }

    std::vector<TileInfo>& entries;
    const std::vector<Tile*>& doors;
    const GeneratePlatformsLayer::RoomTiles& open;
    std::vector<TileInfo*> live;
    std::vector<TileInfo*> platformed;
};

} // namespace

std::vector<Cell> GeneratePlatformsLayer::TileInfo::Area() const {
    std::vector<Cell> cells;
    for (std::int32_t dx = -1; dx <= PlatformSize; ++dx) {
        for (std::int32_t dy = -1; dy <= 2; ++dy) { cells.emplace_back(Tile->X + dx, Tile->Y + dy); }
    }
    return cells;
}

std::vector<Cell> GeneratePlatformsLayer::TileInfo::InnerArea() const {
    std::vector<Cell> cells;
    for (std::int32_t dx = 0; dx < PlatformSize; ++dx) { cells.emplace_back(Tile->X + dx, Tile->Y); }
    return cells;
}

std::vector<Cell> GeneratePlatformsLayer::Area(const Tile& t) {
    std::vector<Cell> cells;
    const std::int32_t length = t.Platform ? t.Platform->XSize : 0;
    for (std::int32_t x = t.X; x <= t.X + length; ++x) {
        for (std::int32_t y = t.Y - 1; y <= t.Y + 2; ++y) { cells.emplace_back(x, y); }
    }
    return cells;
}

Sequence<ActionPtr> GeneratePlatformsLayer::Actions(BuildContext& context) {
    for (Room* room : context.Rooms) {
        // Steps lie three rows below their door, in rows the walk has passed
        // already, so invalidating them does not change what the walk visits.
        std::vector<Tile*> ceilingDoors;
        Utils::ForEachTile(*room, [&](Tile& tile) {
            if (tile.Door && tile.TileType == TileEnum::Ceil && context.ValidateTile(tile, BuildContext::DEFAULT_SET)) {
                ceilingDoors.push_back(&tile);
            }
        });
        for (Tile* door : ceilingDoors) {
            Tile& tile = *door;
            if (Tile* step = room->Get(tile.X, tile.Y + 3)) {
                step->Platform = Tile::TileObject(PlatformId, 1);
                step->Platform->XSize = 1;
                context.InvalidateTiles(*step, BuildContext::DEFAULT_SET);
                ++PlatformId;
            }
        }
        // The random platforms invalidate no tile, so what the cells read
        // through GetTiles is the same for every cell of the room.
        RoomTiles open;
        open.Width = room->Width;
        open.Height = room->Height;
        open.RightWallAt.assign(static_cast<size_t>(room->Width) * static_cast<size_t>(room->Height), 0);
        Utils::ForEachTile(*room, [&](Tile& tile) {
            const bool wanted =
                tile.TileType == TileEnum::InvisibleWall || tile.Door || tile.TileType == TileEnum::RightWall;
            if (!wanted || !context.ValidateTile(tile, BuildContext::DEFAULT_SET)) { return; }
            if (tile.TileType == TileEnum::InvisibleWall) { open.InvisibleWalls.push_back(&tile); }
            if (tile.Door) { open.Doors.push_back(&tile); }
            if (tile.TileType == TileEnum::RightWall) {
                open.RightWallAt[static_cast<size_t>(tile.Y) * static_cast<size_t>(room->Width) +
                                 static_cast<size_t>(tile.X)] = 1;
            }
        });
        std::vector<std::int32_t> cells;
        for (const std::int32_t cell : room->SubRoomsIndexes()) { cells.push_back(cell); }
        for (const std::int32_t cell : cells) { PlaceInCell(context, *room, cell, open); }
    }
    co_return;
}

void GeneratePlatformsLayer::PlaceInCell(BuildContext& context, Room& room, std::int32_t cell, const RoomTiles& open) {
    std::vector<TileInfo> entries = CellEntries(room, cell, open.InvisibleWalls);
    BlockAroundStandingPlatforms(entries);
    const auto perNine = static_cast<std::int32_t>(entries.size()) / 9;
    // Too few entries for the count's range (cut-away cells): no random platform here.
    if (perNine < MIN_PLATFORMS) { return; }
    const std::int32_t wanted = context.Random->Next(MIN_PLATFORMS, perNine);
    // Counted with them, drawn without them: platforms stand on odd rows only.
    std::erase_if(entries, [](const TileInfo& e) { return e.Tile->Y % 2 == 0; });
    CellPlacement(entries, open.Doors, open).Place(*context.Random, wanted);
}

bool GeneratePlatformsLayer::CheckRules(BuildContext& context) {
    Room* room = context.CurrentRoom();
    if (room == nullptr) { return true; }
    std::vector<const Tile*> withPlatform;
    Utils::ForEachTile(*room, [&withPlatform](const Tile& tile) {
        if (tile.Platform) { withPlatform.push_back(&tile); }
    });
    for (size_t i = 0; i < withPlatform.size(); ++i) {
        const Tile& a = *withPlatform[i];
        const Box boxA{a.X, a.X + a.Platform->XSize, a.Y - 1, a.Y + 2};
        for (size_t j = i + 1; j < withPlatform.size(); ++j) {
            const Tile& b = *withPlatform[j];
            const Box boxB{b.X, b.X + b.Platform->XSize, b.Y - 1, b.Y + 2};
            if (a.Platform->Id != b.Platform->Id && boxA.Overlaps(boxB)) { return false; }
        }
    }
    return true;
}

} // namespace KorvanSystem::KS::Builder
