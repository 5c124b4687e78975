/*
 * Gives each usable empty tile of a room a random probability, then repeatedly draws a seed from
 * those above 90. A seed that passes the rules starts a flood over its diagonal neighbours that
 * were also above 90. Filled tiles drop to zero and the neighbours reached lose at least half, so
 * the rich list shrinks from pick to pick. Apples are written straight to the tiles while the
 * sequence runs; it yields no action.
 */
#include "generation/GenerateCurrencyLayer.h"
#include "generation/Identity.h"

namespace KorvanSystem::KS::Builder {

namespace {
constexpr std::int32_t APPLE_ID_BASE = 9000;
constexpr double RICH_PROBABILITY = 90;
} // namespace

void GenerateCurrencyLayer::AddRules(Ruleset& rules, TileInfo& randomTile, std::span<TileInfo> allTiles, Room&) {
    Tile& seed = *randomTile.Tile;
    rules.Add([&seed] { return Utils::IsFree(seed); });
    rules.Add([this, &seed, allTiles] { return FarFromMarked(seed, allTiles, Utils::CarriesDoor); });
}

void GenerateCurrencyLayer::SetObjectIdOnTile(BuildContext& context, Tile& tile, std::int32_t objectId) {
    // currentRoom is set by Actions for the room in hand and null again at its end; without it the
    // hash falls back to 0.
    const std::int32_t hash = currentRoom != nullptr ? TileIdentityHash(*currentRoom, tile) : 0;
    const bool golden = context.Random->NewOfSameKind(hash)->NextDouble() < GOLDEN_CHANCE;
    context.InvalidateTiles(tile, BuildContext::DEFAULT_SET);
    tile.Props = Tile::TileObject(objectId + APPLE_ID_BASE, golden ? 1 : 0);
    tile.Props->XSize = 1;
    tile.Props->YSize = 1;
}

Sequence<ActionPtr> GenerateCurrencyLayer::Actions(BuildContext& context) {
    ObjectId = 0;
    Ruleset rules;
    for (Room* room : GetRooms(context)) {
        currentRoom = room;
        std::vector<TileInfo> candidates;
        Utils::ForEachTile(*room, [&](Tile& tile) {
            if (tile.TileType == TileEnum::Empty && BaseIsValidTile(*room, tile)) {
                candidates.emplace_back(tile);
                candidates.back().Probability = context.Random->Next(0, 100);
            }
        });
        std::int32_t budget = static_cast<std::int32_t>(candidates.size());
        if (budget == 0) { continue; }
        // Empty rooms are skipped before this call and the loop below is left only by break, so
        // each BeginCandidates meets its EndCandidates.
        BeginCandidates();
        // One candidate per cell: index the candidates by place for the flood.
        std::vector<TileInfo*> byCell(static_cast<size_t>(room->Width) * static_cast<size_t>(room->Height), nullptr);
        // Null means outside the room or no candidate there. The bounds test matters: in a room 11
        // wide, (-1, 2) would otherwise land on index 21, which is (10, 1).
        auto at = [&](std::int32_t x, std::int32_t y) -> TileInfo* {
            if (x < 0 || y < 0 || x >= room->Width || y >= room->Height) { return nullptr; }
            return byCell[static_cast<size_t>(y) * static_cast<size_t>(room->Width) + static_cast<size_t>(x)];
        };
        // From here on candidates must not grow or be reordered: byCell, rich and stack point into
        // it, and inRich is indexed by the distance from its first element.
        for (TileInfo& info : candidates) {
            byCell[static_cast<size_t>(info.Tile->Y) * static_cast<size_t>(room->Width) +
                   static_cast<size_t>(info.Tile->X)] = &info;
        }
        std::vector<TileInfo*> rich;
        std::vector<TileInfo*> previous;
        std::vector<char> inRich(candidates.size(), 0);
        std::vector<TileInfo*> stack;
        bool first = true;
        while (true) {
            // Probabilities only ever drop, so the new rich list is the old
            // one filtered, in the same candidate order.
            for (TileInfo* info : rich) { inRich[static_cast<size_t>(info - candidates.data())] = 0; }
            previous.swap(rich);
            rich.clear();
            if (first) {
                for (TileInfo& info : candidates) {
                    if (info.Probability > RICH_PROBABILITY) { rich.push_back(&info); }
                }
                first = false;
            } else {
                for (TileInfo* info : previous) {
                    if (info->Probability > RICH_PROBABILITY) { rich.push_back(info); }
                }
            }
            for (TileInfo* info : rich) { inRich[static_cast<size_t>(info - candidates.data())] = 1; }
            if (rich.empty()) { break; }
            TileInfo** picked = Utils::PickRandomItem(*context.Random, std::span<TileInfo*>(rich), [](TileInfo* info) {
                return static_cast<std::int64_t>(info->Probability);
            });
            if (picked == nullptr) { break; }
            TileInfo& seed = **picked;
            // The rules capture one seed by reference, so the previous pick's rules have to go or
            // they would be judged again with this one.
            rules.Clear();
            rules.Add([room, &seed] { return !Utils::DoorAt(*room, seed.Tile->X, seed.Tile->Y); });
            AddRules(rules, seed, candidates, *room);
            // A rejected seed keeps its probability and can be drawn again, so rejected picks are
            // charged too: 40 candidates allow at most 40 picks.
            --budget;
            if (rules.IsValid()) {
                stack.assign(1, &seed);
                while (!stack.empty()) {
                    TileInfo* t = stack.back();
                    stack.pop_back();
                    TileInfo* c = at(t->Tile->X, t->Tile->Y);
                    // No visited marks are kept. The flood relies on this test refusing a tile
                    // that has just received its apple; otherwise two diagonal neighbours would
                    // keep pushing each other.
                    if (c != nullptr && BaseIsValidTile(*room, *c->Tile)) {
                        SetObjectIdOnTile(context, *c->Tile, ObjectId);
                        for (const auto& [dx, dy] : {Cell{-1, -1}, Cell{-1, 1}, Cell{1, -1}, Cell{1, 1}}) {
                            TileInfo* f = at(t->Tile->X + dx, t->Tile->Y + dy);
                            if (f != nullptr && inRich[static_cast<size_t>(f - candidates.data())] != 0) {
                                stack.push_back(f);
                                // The factor is at most 100 / 200, so even a neighbour at 100
                                // falls to 50 or less and leaves the next rich list. inRich stays
                                // as it was, so the neighbour still counts within this flood.
                                f->Probability *= c->Probability / 200;
                            }
                        }
                        c->Probability = 0;
                    }
                    // Counts every popped entry, filled or not, and runs on across rooms, so apple
                    // ids can have gaps.
                    ++ObjectId;
                }
            }
            if (budget < 1) { break; }
        }
        EndCandidates();
    }
    currentRoom = nullptr;
    co_return;
}

} // namespace KorvanSystem::KS::Builder
