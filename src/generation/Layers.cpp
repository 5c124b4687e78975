/*
 * Drives a generation pass and holds the shared placement loop of the object layers, with the tile
 * tests both rely on. A pass pulls actions from its layer, applies them and undoes them if the
 * layer's rules fail. The object loop instead writes to tiles directly: for one room at a time it
 * gathers candidates, draws a pick, checks it against a rule set and lets the subclass fill the
 * tile. Between BeginCandidates and EndCandidates the rule helpers answer from tables built over
 * the candidates; outside that span they walk the list.
 */
#include "generation/Layers.h"

#include <algorithm>

namespace KorvanSystem::KS::Builder {

void AbstractLayerBuilder::Pass(BuildContext& context) {
    const bool keeps = KeepsLandingSurface();
    while (true) {
        // A layer that may change kinds or platforms must not start from landing tiles remembered
        // before it.
        if (!keeps) { context.ForgetLandingTiles(); }
        for (const ActionPtr& action : Actions(context)) {
            if (!action) { break; }
            context.Actions.push_back(action);
        }
        // Actions set kinds: what the context remembers may be gone.
        if (!context.Actions.empty()) { context.ForgetLandingTiles(); }
        for (const ActionPtr& action : context.Actions) { action->Do(context); }
        if (!CheckRules(context)) {
            // Undoing newest first lets each action find the state that its own Do left behind.
            std::reverse(context.Actions.begin(), context.Actions.end());
            for (const ActionPtr& action : context.Actions) { action->Undo(context); }
        }
        // The remembered landing tiles survive only when the layer promises to keep them and no
        // action was applied.
        if (!keeps || !context.Actions.empty()) { context.ForgetLandingTiles(); }
        // Checked after failed and successful rounds alike, so a layer returning false here gets a
        // further round either way.
        if (Ends()) { return; }
    }
}

bool AbstractLayerBuilder::CheckRules(BuildContext&) { return true; }

bool AbstractLayerBuilder::Ends() { return true; }

// An empty rule set is valid.
bool Ruleset::IsValid() const {
    for (const Rule& rule : Rules) {
        if (!rule()) { return false; }
    }
    return true;
}

namespace Utils {

bool HasDoor(Sequence<Tile&> tiles, Tile*& tileWithDoor) {
    for (Tile& tile : tiles) {
        if (tile.Door) {
            tileWithDoor = &tile;
            return true;
        }
    }
    // Clears the out parameter, so a caller never sees a tile left from an earlier search.
    tileWithDoor = nullptr;
    return false;
}

Sequence<Tile&> LandingSurface(Room& room) {
    // Reads the grid cell by cell: the passes never delete tiles while they
    // read this, so this is the same as walking a list taken at the start.
    for (std::int32_t y = room.Height - 1; y >= 0; --y) {
        for (std::int32_t x = 0; x < room.Width; ++x) {
            if (Tile* tile = room.Get(x, y); tile != nullptr && IsLanding(room, *tile)) { co_yield *tile; }
        }
    }
}

// A tile with no tile beneath it is never a landing, nor is one above a platform tile whose XSize
// is 0.
bool IsLanding(const Room& room, const Tile& tile) {
    if (tile.TileType != TileEnum::Empty || tile.Platform) { return false; }
    const Tile* below = room.Get(tile.X, tile.Y + 1);
    return below != nullptr && (below->TileType == TileEnum::Floor || (below->Platform && below->Platform->XSize > 0));
}

std::vector<Tile*> LandingTiles(Room& room) {
    std::vector<Tile*> tiles;
    ForEachTile(room, [&](Tile& tile) {
        if (IsLanding(room, tile)) { tiles.push_back(&tile); }
    });
    return tiles;
}

std::vector<Tile*> CeilTiles(Room& room) {
    std::vector<Tile*> tiles;
    ForEachTile(room, [&](Tile& tile) {
        if (tile.TileType == TileEnum::Ceil && !tile.Platform) {
            // The result holds the tile under the ceiling, not the ceiling tile; a ceiling with a
            // gap below contributes nothing.
            if (Tile* below = room.Get(tile.X, tile.Y + 1)) { tiles.push_back(below); }
        }
    });
    return tiles;
}

// Being lazy, it tests each ceiling tile only when the reader gets there, so changes made between
// two reads are seen.
Sequence<Tile&> CeilSurface(Room& room) {
    for (Tile& tile : room.SequenceTiles()) {
        if (tile.TileType != TileEnum::Ceil || tile.Platform) { continue; }
        if (Tile* below = room.Get(tile.X, tile.Y + 1)) { co_yield *below; }
    }
}

bool DoorAt(const Room& room, std::int32_t x, std::int32_t y) {
    const Tile* tile = room.Get(x, y);
    return tile != nullptr && tile->Door.has_value();
}

bool IsFree(const Tile& tile) { return !tile.Mob && !tile.Props && !tile.Platform && !tile.Trap; }

bool ColumnHasStarter(const Room& room, std::int32_t x) {
    for (std::int32_t y = 0; y < room.Height; ++y) {
        if (IsStarterAt(room, x, y)) { return true; }
    }
    return false;
}

bool IsStarterAt(const Room& room, std::int32_t x, std::int32_t y) {
    const Tile* tile = room.Get(x, y);
    return tile != nullptr && tile->TileType == TileEnum::StarterPoint;
}

bool FarFrom(const Tile& a, const Tile& b) {
    const std::int32_t dx = a.X - b.X;
    const std::int32_t dy = a.Y - b.Y;
    // Both axes must clear the limit: (5, 5) and (9, 6) are four columns apart but only one row,
    // so they count as near.
    return !(dx >= -1 && dx <= 1) && !(dy >= -1 && dy <= 1);
}

bool CarriesDoor(const Tile& tile) { return tile.Door.has_value(); }

} // namespace Utils

std::int32_t AbstractGenerateObjectsLayer::CalcHowMany(BuildContext& context, std::span<TileInfo> tiles) {
    // Without candidates the upper bound would be -1, so this returns before touching the random
    // source.
    if (tiles.empty()) { return 0; }
    return context.Random->Next(0, static_cast<std::int32_t>(tiles.size()) - 1);
}

bool AbstractGenerateObjectsLayer::BaseIsValidTile(Room& room, Tile& t) const {
    // The tile directly above a start point is refused as well as the start point itself.
    if (t.TileType == TileEnum::StarterPoint || Utils::IsStarterAt(room, t.X, t.Y + 1)) { return false; }
    return Utils::IsFree(t);
}

bool AbstractGenerateObjectsLayer::ColumnHasStarter(const Room& room, std::int32_t x) const {
    // The remembered columns belong to one room only; another room or a column outside it is
    // scanned afresh.
    if (&room != starterRoom || x < 0 || static_cast<size_t>(x) >= starterColumns.size()) {
        return Utils::ColumnHasStarter(room, x);
    }
    std::int8_t& known = starterColumns[static_cast<size_t>(x)];
    // -1 means not looked up yet, so a column is scanned at most once while the loop is on this
    // room; 0 and 1 are the stored answers.
    if (known < 0) { known = Utils::ColumnHasStarter(room, x) ? 1 : 0; }
    return known != 0;
}

bool AbstractGenerateObjectsLayer::IsValidTile(BuildContext&, Room& room, Tile& t) { return BaseIsValidTile(room, t); }

std::vector<Room*> AbstractGenerateObjectsLayer::GetRooms(BuildContext& context) {
    // Sorting a copy leaves the order of context.Rooms untouched for other readers.
    std::vector<Room*> rooms = context.Rooms;
    std::stable_sort(rooms.begin(), rooms.end(), [](const Room* a, const Room* b) { return a->Id < b->Id; });
    return rooms;
}

Sequence<Tile&> AbstractGenerateObjectsLayer::GetTiles(BuildContext& context, Room& room) {
    for (Tile* tile : context.LandingTiles(room)) {
        // Validation happens as each tile is reached, not for the whole surface beforehand.
        if (context.ValidateTile(*tile, BuildContext::DEFAULT_SET)) { co_yield *tile; }
    }
}

const std::vector<std::uint8_t>& AbstractGenerateObjectsLayer::CandidateGrid(const Room& room,
                                                                             std::span<TileInfo> allTiles) const {
    // The address of the candidate array is the key for reuse. The empty span is excluded because
    // its address may be null, which is also the value after a reset.
    if (gridCandidates != allTiles.data() || allTiles.empty()) {
        gridCandidates = allTiles.data();
        candidateGrid.assign(static_cast<size_t>(room.Width) * static_cast<size_t>(room.Height), 0);
        for (const TileInfo& info : allTiles) {
            const Tile& t = *info.Tile;
            if (t.X >= 0 && t.Y >= 0 && t.X < room.Width && t.Y < room.Height) {
                // Cells are stored row by row: in a room 10 wide, (3, 2) is index 23.
                candidateGrid[static_cast<size_t>(t.Y) * static_cast<size_t>(room.Width) + static_cast<size_t>(t.X)] =
                    1;
            }
        }
    }
    return candidateGrid;
}

bool AbstractGenerateObjectsLayer::OnePerUnit(const Room& room, const Tile& candidate, std::span<TileInfo> allTiles,
                                              bool (*held)(const Tile&)) const {
    // The bounds of Room::Unit, computed here: this rule runs on every pick
    // and a unit's tiles are exactly the existing tiles inside its bounds.
    // The cells are those of Room::SubRoomsIndexes, walked without a sequence.
    const std::int32_t columns = room.Width / Room::CELL_SIZE;
    std::int32_t subRoom = 0;
    for (std::int32_t y = room.Height - 1; y >= 0; y -= Room::CELL_SIZE) {
        for (std::int32_t x = 0; x < room.Width; x += Room::CELL_SIZE, ++subRoom) {
            if (room.Get(x, y) == nullptr) { continue; }
            for (std::int32_t ux = 0; ux < 3; ++ux) {
                for (std::int32_t uy = 0; uy < 3; ++uy) {
                    // Units start one tile inside the cell: in subRoom 0, ux = 1 and uy = 0 give
                    // columns 4 to 6 and rows 1 to 3.
                    const std::int32_t left = ux * 3 + (subRoom % columns) * Room::CELL_SIZE + 1;
                    const std::int32_t top = uy * 3 + (subRoom / columns) * Room::CELL_SIZE + 1;
                    auto inside = [&](const Tile& t) {
                        return t.X >= left && t.X <= left + 2 && t.Y >= top && t.Y <= top + 2;
                    };
                    // A candidate outside every unit skips all of them and passes the rule.
                    if (!inside(candidate)) { continue; }
                    if (!placing) {
                        for (const TileInfo& info : allTiles) {
                            if (held(*info.Tile) && inside(*info.Tile)) { return false; }
                        }
                        continue;
                    }
                    // The candidates of a placement loop are tiles of its room.
                    const std::vector<std::uint8_t>& grid = CandidateGrid(room, allTiles);
                    // Clamping to the room keeps the index inside the grid when a unit reaches
                    // over the edge.
                    for (std::int32_t cy = std::max(top, 0); cy <= std::min(top + 2, room.Height - 1); ++cy) {
                        for (std::int32_t cx = std::max(left, 0); cx <= std::min(left + 2, room.Width - 1); ++cx) {
                            const size_t cell =
                                static_cast<size_t>(cy) * static_cast<size_t>(room.Width) + static_cast<size_t>(cx);
                            // The grid stores positions only, while held reads the tile now, so an
                            // object placed a moment ago counts without a rebuild. Objects on
                            // tiles that are not candidates are ignored. A marked cell came from a
                            // candidate, so Get finds its tile.
                            if (grid[cell] != 0 && held(*room.Get(cx, cy))) { return false; }
                        }
                    }
                }
            }
        }
    }
    return true;
}

// Call this after the candidate list is complete. The loop reuses one vector for all rooms, so its
// address can stay the same while its contents change; dropping the tables here keeps one room's
// data from answering for the next.
void AbstractGenerateObjectsLayer::BeginCandidates() noexcept {
    placing = true;
    markCounts.clear();
    gridCandidates = nullptr;
}

// Returns the rule helpers to walking the list they are given, so they no longer depend on tables
// of a finished room.
void AbstractGenerateObjectsLayer::EndCandidates() noexcept {
    placing = false;
    markCounts.clear();
    gridCandidates = nullptr;
}

const AbstractGenerateObjectsLayer::MarkCount&
AbstractGenerateObjectsLayer::CountMarks(std::span<TileInfo> allTiles, bool (*marked)(const Tile&)) const {
    // Both the candidate array and the mark test must match, since one rule may ask about several
    // kinds of mark.
    for (const MarkCount& count : markCounts) {
        if (count.Candidates == allTiles.data() && count.Marked == marked) { return count; }
    }
    // The returned reference points into markCounts and holds only until another entry is added.
    MarkCount& count = markCounts.emplace_back();
    count.Candidates = allTiles.data();
    count.Marked = marked;
    for (const TileInfo& info : allTiles) {
        if (!marked(*info.Tile)) { continue; }
        // Candidates lie inside their room, so their places index the counts.
        const auto x = static_cast<size_t>(info.Tile->X);
        const auto y = static_cast<size_t>(info.Tile->Y);
        // The counts grow just to the furthest marked place; readers treat a missing entry as
        // zero.
        if (count.Columns.size() <= x) { count.Columns.resize(x + 1, 0); }
        if (count.Rows.size() <= y) { count.Rows.resize(y + 1, 0); }
        ++count.Columns[x];
        ++count.Rows[y];
    }
    return count;
}

bool AbstractGenerateObjectsLayer::FarFromMarked(const Tile& pick, std::span<TileInfo> allTiles,
                                                 bool (*marked)(const Tile&)) const {
    if (!placing) {
        return std::all_of(allTiles.begin(), allTiles.end(), [&](const TileInfo& info) {
            return !marked(*info.Tile) || Utils::FarFrom(pick, *info.Tile);
        });
    }
    // Near means within one column or within one row (Utils::FarFrom).
    const MarkCount& count = CountMarks(allTiles, marked);
    auto any = [](const std::vector<std::int32_t>& counts, std::int32_t at) {
        // A pick at column 5 looks at columns 4, 5 and 6. The 64-bit index keeps the sums from
        // overflowing at the ends of the 32-bit range.
        for (std::int64_t i = std::int64_t{at} - 1; i <= std::int64_t{at} + 1; ++i) {
            if (i >= 0 && i < static_cast<std::int64_t>(counts.size()) && counts[static_cast<size_t>(i)] > 0) {
                return true;
            }
        }
        return false;
    };
    // One hit in either direction is enough to be near, so columns and rows can be counted
    // separately and still match Utils::FarFrom. A marked pick counts against itself.
    return !any(count.Columns, pick.X) && !any(count.Rows, pick.Y);
}

// Yields no actions: objects are written to the tiles while the sequence is read, so Pass has
// nothing of them to undo. The co_return at the end is what makes this a coroutine.
Sequence<ActionPtr> AbstractGenerateObjectsLayer::Actions(BuildContext& context) {
    // Reset once per run and not per room, so numbering continues from one room to the next.
    ObjectId = 0;
    std::vector<TileInfo> candidates;
    std::vector<TileInfo*> live;
    Ruleset rules;
    for (Room* room : GetRooms(context)) {
        starterColumns.assign(static_cast<size_t>(room->Width), -1);
        starterRoom = room;
        candidates.clear();
        // The list is finished before live takes pointers into it; adding candidates later could
        // move them and leave those pointers dangling.
        for (Tile& tile : GetTiles(context, *room)) {
            if (IsValidTile(context, *room, tile)) { candidates.emplace_back(tile); }
        }
        BeginCandidates();
        const std::int32_t howMany = CalcHowMany(context, candidates);
        // The live candidates change only when an object is placed.
        bool stale = true;
        // howMany limits attempts, not placed objects: a pick that fails its rules uses one up.
        for (std::int32_t attempt = 0; attempt < howMany; ++attempt) {
            if (stale) {
                live.clear();
                for (TileInfo& info : candidates) {
                    if (info.Probability > 0) { live.push_back(&info); }
                }
                stale = false;
            }
            // Every candidate has been used, so there is nothing left to draw from.
            if (live.empty()) { break; }
            TileInfo& chosen =
                *live[static_cast<size_t>(context.Random->Next(0, static_cast<std::int32_t>(live.size()) - 1))];
            // The object covers the chosen tile alone (TileInfo::Area).
            const std::int32_t x = chosen.Tile->X;
            const std::int32_t y = chosen.Tile->Y;
            rules.Clear();
            // The door test comes first and applies to every object layer, whatever AddRules adds
            // after it.
            rules.Add([room, x, y] { return !Utils::DoorAt(*room, x, y); });
            AddRules(rules, chosen, candidates, *room);
            // A rejected pick keeps its Probability and may be drawn again in a later attempt.
            if (!rules.IsValid()) { continue; }
            for (TileInfo& info : candidates) {
                // The validity test is repeated at the moment of writing, because objects placed
                // since the list was built may have changed the answer.
                if (info.Tile->X == x && info.Tile->Y == y && IsValidTile(context, *room, *info.Tile)) {
                    SetObjectIdOnTile(context, *info.Tile, ObjectId);
                    // Takes the tile out of the draw; stale makes the next attempt rebuild live
                    // without it.
                    info.Probability = 0;
                    stale = true;
                }
            }
            ++ObjectId;
        }
        EndCandidates();
    }
    // From here on column queries scan the room directly instead of using the last room's answers.
    starterRoom = nullptr;
    co_return;
}

} // namespace KorvanSystem::KS::Builder
