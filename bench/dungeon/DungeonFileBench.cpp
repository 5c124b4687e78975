/*
 * Measures writing a large dungeon to a stream, reading it back, and walking over its tiles. Every
 * benchmark works on the same generated dungeon, built before the timed loop. Saving and loading
 * are each timed twice: with a new stream per round, which includes the cost of its memory, and
 * with one stream that is rewound. The two walks visit the tiles through the coroutine sequence
 * and through plain coordinates, so their items per second can be compared.
 */
#include <benchmark/benchmark.h>

#include <sstream>

#include "dungeon/Dungeon.h"

namespace KS = KorvanSystem::KS;

namespace {

// Sixteen 176 x 176 rooms (about 500 000 tiles, four times the tiles a
// generated dungeon can hold), walls on the edges, an object on every
// seventh tile, a door pair between neighbours and some deleted tiles.
KS::Dungeon LargeDungeon() {
    constexpr int ROOMS = 16;
    constexpr int SIDE = 176;
    // Held by pointer, so a Room keeps its address when the vector grows or is moved; the doors
    // below store such addresses.
    std::vector<std::unique_ptr<KS::Room>> rooms;
    for (int r = 0; r < ROOMS; ++r) rooms.push_back(std::make_unique<KS::Room>(SIDE, SIDE));
    // Runs on through all the rooms, so the pattern of objects shifts from room to room.
    int n = 0;
    for (int r = 0; r < ROOMS; ++r) {
        KS::Room& room = *rooms[r];
        for (KS::Tile& tile : room.SequenceTiles()) {
            // The rows are tested before the columns, so a corner tile becomes Floor or Ceil and
            // not a wall.
            if (tile.Y == SIDE - 1)
                tile.TileType = KS::TileEnum::Floor;
            else if (tile.Y == 0)
                tile.TileType = KS::TileEnum::Ceil;
            else if (tile.X == 0)
                tile.TileType = KS::TileEnum::LeftWall;
            else if (tile.X == SIDE - 1)
                tile.TileType = KS::TileEnum::RightWall;
            if (++n % 7 == 0) {
                KS::Tile::TileObject obj(n, n % 3000);
                obj.XSize = 1;
                obj.YSize = 1;
                // The multiples of 7 go through all four cases in turn: 7 makes a trap, 14 props,
                // 21 a mob, 28 a platform.
                switch (n % 4) {
                case 0: tile.Platform = obj; break;
                case 1: tile.Mob = obj; break;
                case 2: tile.Props = obj; break;
                default: tile.Trap = obj; break;
                }
            }
        }
        // Row 60 lies clear of the doors in row 30, so the tiles fetched for them below are not
        // among the deleted ones.
        for (int x = 20; x < 40; ++x) room.DeleteTile(x, 60);
        if (r + 1 < ROOMS) {
            KS::Door there;
            // Each pair takes two numbers of its own: rooms 0 and 1 get 1 and 2, the last pair,
            // with r = 14, gets 29 and 30.
            there.Index = 2 * r + 1;
            there.RoomA = &room;
            there.RoomB = rooms[r + 1].get();
            // The right edge of one room leads to the left edge of the next, and the second door
            // swaps RoomA and RoomB for the way back.
            room.Get(SIDE - 1, 30)->Door = there;
            KS::Door back;
            back.Index = 2 * r + 2;
            back.RoomA = rooms[r + 1].get();
            back.RoomB = &room;
            rooms[r + 1]->Get(0, 30)->Door = back;
        }
    }
    return KS::Dungeon(std::move(rooms));
}

std::string SavedBytes(const KS::Dungeon& dungeon) {
    std::ostringstream out;
    dungeon.Save(out);
    return out.str();
}

void BM_DungeonSave(benchmark::State& state) {
    const KS::Dungeon dungeon = LargeDungeon();
    // Taken once outside the timed loop; the dungeon is const, so this length stands for each
    // round's output.
    const std::size_t size = SavedBytes(dungeon).size();
    for (auto _ : state) {
        std::ostringstream out;
        dungeon.Save(out);
        // Uses the result, so the compiler cannot drop the work as unused.
        benchmark::DoNotOptimize(out.tellp());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["file_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_DungeonSave)->Unit(benchmark::kMillisecond);

void BM_DungeonLoad(benchmark::State& state) {
    const std::string bytes = SavedBytes(LargeDungeon());
    for (auto _ : state) {
        // Copies all the bytes in every round, so the copy is part of this figure.
        std::istringstream in(bytes);
        KS::Dungeon loaded = KS::Dungeon::Load(in);
        benchmark::DoNotOptimize(loaded.Rooms().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DungeonLoad)->Unit(benchmark::kMillisecond);

// Save alone: one stream whose buffer is already grown, rewound each time,
// so the figure is the writer's and not the fresh pages of a new string.
void BM_DungeonSaveToGrownStream(benchmark::State& state) {
    const KS::Dungeon dungeon = LargeDungeon();
    const std::size_t size = SavedBytes(dungeon).size();
    std::ostringstream out;
    // Grows the buffer before the timing starts.
    dungeon.Save(out);
    for (auto _ : state) {
        // Without this each round would append, and the buffer would go on growing.
        out.seekp(0);
        dungeon.Save(out);
        benchmark::DoNotOptimize(out.tellp());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_DungeonSaveToGrownStream)->Unit(benchmark::kMillisecond);

// Load alone: the same stream rewound, no copy of the bytes per round.
void BM_DungeonLoadFromOneStream(benchmark::State& state) {
    const std::string bytes = SavedBytes(LargeDungeon());
    std::istringstream in(bytes);
    for (auto _ : state) {
        // Reading to the end can leave the stream in a failed state, in which seekg does nothing,
        // so the flags are cleared first.
        in.clear();
        in.seekg(0);
        KS::Dungeon loaded = KS::Dungeon::Load(in);
        benchmark::DoNotOptimize(loaded.Rooms().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DungeonLoadFromOneStream)->Unit(benchmark::kMillisecond);

// What the lazy coroutine sequence costs per tile against the plain loop.
void BM_SequenceTilesWalk(benchmark::State& state) {
    const KS::Dungeon dungeon = LargeDungeon();
    std::int64_t tiles = 0;
    for (auto _ : state) {
        for (const auto& room : dungeon.Rooms()) {
            // Every tile passes through the coroutine once, which is the cost to compare with
            // BM_GetLoopWalk.
            for (KS::Tile& tile : room->SequenceTiles()) {
                benchmark::DoNotOptimize(tile.TileType);
                ++tiles;
            }
        }
    }
    state.SetItemsProcessed(tiles);
}
BENCHMARK(BM_SequenceTilesWalk)->Unit(benchmark::kMillisecond);

void BM_GetLoopWalk(benchmark::State& state) {
    const KS::Dungeon dungeon = LargeDungeon();
    std::int64_t tiles = 0;
    for (auto _ : state) {
        for (const auto& room : dungeon.Rooms()) {
            // Rows run from the highest y down to 0, and x upwards within each.
            for (int y = room->Height - 1; y >= 0; --y) {
                for (int x = 0; x < room->Width; ++x) {
                    // Get can return null, so only tiles that are there are counted, and the rate
                    // is per tile visited and not per coordinate tried.
                    if (KS::Tile* tile = room->Get(x, y)) {
                        benchmark::DoNotOptimize(tile->TileType);
                        ++tiles;
                    }
                }
            }
        }
    }
    state.SetItemsProcessed(tiles);
}
BENCHMARK(BM_GetLoopWalk)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
