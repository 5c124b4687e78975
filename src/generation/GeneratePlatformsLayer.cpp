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

Box AreaBox(const GeneratePlatformsLayer::TileInfo& info) {
    return {info.Tile->X - 1, info.Tile->X + info.PlatformSize, info.Tile->Y - 1, info.Tile->Y + 2};
}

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
        Utils::ForEachTile(*room, [&](Tile& tile) {
            const bool wanted =
                tile.TileType == TileEnum::InvisibleWall || tile.Door || tile.TileType == TileEnum::RightWall;
            if (!wanted || !context.ValidateTile(tile, BuildContext::DEFAULT_SET)) { return; }
            if (tile.TileType == TileEnum::InvisibleWall) { open.InvisibleWalls.push_back(&tile); }
            if (tile.Door) { open.Doors.push_back(&tile); }
            if (tile.TileType == TileEnum::RightWall) { open.RightWalls.push_back(&tile); }
        });
        std::vector<std::int32_t> cells;
        for (const std::int32_t cell : room->SubRoomsIndexes()) { cells.push_back(cell); }
        for (const std::int32_t cell : cells) { PlaceInCell(context, *room, cell, open); }
    }
    co_return;
}

void GeneratePlatformsLayer::PlaceInCell(BuildContext& context, Room& room, std::int32_t cell, const RoomTiles& open) {
    std::vector<TileInfo> entries;
    std::vector<Tile*> unit;
    for (std::int32_t ux = 0; ux < 3; ++ux) {
        unit.clear();
        for (Tile& tile : room.Unit(cell, ux, 0)) { unit.push_back(&tile); }
        for (Tile* tile : unit) {
            if (tile->Y == unit.front()->Y) { entries.emplace_back(*tile); }
        }
        for (Tile& tile : room.Unit(cell, ux, 1)) { entries.emplace_back(tile); }
        unit.clear();
        for (Tile& tile : room.Unit(cell, ux, 2)) { unit.push_back(&tile); }
        for (Tile* tile : unit) {
            if (tile->Y == unit.back()->Y) { entries.emplace_back(*tile); }
        }
    }
    for (Tile* tile : open.InvisibleWalls) { entries.emplace_back(*tile); }

    auto blockBox = [&entries](const Box& box) {
        for (TileInfo& other : entries) {
            if (box.Contains(other.Tile->X, other.Tile->Y)) { other.PlatformPercent = 0; }
        }
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].Tile->Platform) { blockBox(AreaBox(entries[i])); }
    }

    const auto perNine = static_cast<std::int32_t>(entries.size()) / 9;
    // Too few entries for the count's range (cut-away cells): no random platform here.
    if (perNine < MIN_PLATFORMS) { return; }
    std::int32_t wanted = context.Random->Next(MIN_PLATFORMS, perNine);
    std::erase_if(entries, [](const TileInfo& e) { return e.Tile->Y % 2 == 0; });

    // The rules close over this state; they are made once per cell and read
    // the current pick through it. live and platformed change only when a
    // platform is written, so they are rebuilt only then.
    struct CellState {
        TileInfo* Chosen = nullptr;
        Box Area{};
        std::vector<TileInfo*> Platformed;
    } state;
    std::vector<TileInfo*> live;
    auto refresh = [&] {
        live.clear();
        state.Platformed.clear();
        for (TileInfo& entry : entries) {
            if (entry.PlatformPercent > 0) { live.push_back(&entry); }
            if (entry.Tile->Platform) { state.Platformed.push_back(&entry); }
        }
    };
    CellState* st = &state;
    const RoomTiles* tiles = &open;
    Ruleset rules;
    rules.Add([st] {
        return std::none_of(st->Platformed.begin(), st->Platformed.end(),
                            [st](const TileInfo* e) { return e != st->Chosen && st->Area.Overlaps(AreaBox(*e)); });
    });
    rules.Add([st, tiles] {
        return std::none_of(tiles->Doors.begin(), tiles->Doors.end(),
                            [st](const Tile* t) { return st->Area.Contains(t->X, t->Y); });
    });
    rules.Add([st, tiles] {
        const TileInfo& c = *st->Chosen;
        const Box inner{c.Tile->X, c.Tile->X + c.PlatformSize - 1, c.Tile->Y, c.Tile->Y};
        return std::none_of(tiles->RightWalls.begin(), tiles->RightWalls.end(),
                            [&inner](const Tile* t) { return inner.Contains(t->X, t->Y); });
    });

    refresh();
    std::int32_t budget = ATTEMPT_BUDGET;
    while (true) {
        if (live.empty()) { return; }
        TileInfo& chosen =
            *live[static_cast<size_t>(context.Random->Next(0, static_cast<std::int32_t>(live.size()) - 1))];
        const std::int32_t saved = chosen.PlatformSize;
        chosen.PlatformSize = context.Random->Next(2, 8);
        state.Chosen = &chosen;
        state.Area = AreaBox(chosen);
        --budget;
        if (!rules.IsValid()) {
            chosen.PlatformSize = saved;
            if (budget >= 1) { continue; }
            return;
        }
        ++PlatformId;
        for (TileInfo& entry : entries) {
            if (state.Area.Contains(entry.Tile->X, entry.Tile->Y)) {
                entry.Tile->Platform = Tile::TileObject(PlatformId, chosen.PlatformSize);
                entry.PlatformPercent = 0;
            }
        }
        chosen.Tile->Platform->XSize = chosen.PlatformSize;
        refresh();
        if (budget >= 1 && wanted >= 2) {
            --wanted;
            continue;
        }
        return;
    }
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
