// One physics step of a full room: 33 x 22 tiles, 50 walking and jumping
// controllers, 50 tumbling bodies and a few trigger volumes.

#include "platform/physics/Space.h"

#include "RoomLayout.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace Engine::Solver;

constexpr double kTile = BenchRoom::TILE;
constexpr int kCols = BenchRoom::COLS;
constexpr int kRows = BenchRoom::ROWS;
constexpr double kStep = 0.02;
using BenchRoom::Solid;

// The tiles, actors, bodies and triggers of one room in a single Space. The vectors actors, input
// and velocity run in parallel: index i is the same actor in all three, so they must grow
// together.
struct Room {
    Space space;
    std::vector<ControllerId> actors;
    std::vector<double> input;
    std::vector<Vec2> velocity;
    int tiles = 0;
    uint64_t tick = 0;

    Room() {
        for (int row = 0; row < kRows; ++row) {
            for (int col = 0; col < kCols; ++col) {
                if (!Solid(col, row)) { continue; }
                ColliderDesc d;
                d.shape.halfExtents = {kTile / 2, kTile / 2};
                d.position = {col * kTile + kTile / 2, row * kTile + kTile / 2};
                d.layer = 1;
                space.AddCollider(d);
                ++tiles;
            }
        }
        for (int i = 0; i < 50; ++i) {
            ControllerDesc c;
            c.radius = 1.2;
            c.height = 4.0;
            c.center = {0.0, 2.0};
            // Columns run from 2 to 30, inside the side walls, and no two actors share both column
            // and row. Actor 5 gets column 2 + 35 % 29 = 8 in row 1. With height 4 and centre 2
            // the position is the feet, here 0.5 above the tile row below.
            c.position = {(2 + (i * 7) % 29) * kTile, (1 + 4 * (i % 5)) * kTile + 0.5};
            c.layer = 2;
            actors.push_back(space.AddController(c));
            input.push_back(i % 2 ? 1.0 : -1.0);
            velocity.push_back({});
        }
        for (int i = 0; i < 50; ++i) {
            Body b;
            // Bodies start at tile centres in rows 2, 6, 10, 14 and 18, which lie between the
            // platform rows.
            b.position = {(2.5 + (i * 11) % 28) * kTile, (2.5 + 4 * (i % 5)) * kTile};
            b.velocity = {(i % 3 - 1) * 4.0, 2.0};
            const BodyId id = space.AddBody(b);
            ColliderDesc d;
            d.shape.kind = i % 2 ? ShapeKind::Box : ShapeKind::Sphere;
            d.shape.halfExtents = {0.6, 0.6};
            d.shape.radius = 0.6;
            d.layer = 3;
            space.AttachCollider(space.AddCollider(d), id, {}, 0.0);
        }
        for (int i = 0; i < 20; ++i) {
            ColliderDesc t;
            t.shape.halfExtents = {kTile / 2, kTile / 2};
            // The triggers sit in the rows where the actors start, so that walking actors pass
            // through them.
            t.position = {(3 + i) * kTile, (1 + 4 * (i % 5)) * kTile + kTile / 2};
            t.trigger = true;
            t.layer = 4;
            space.AddCollider(t);
        }
    }

    void Step() {
        ++tick;
        for (size_t i = 0; i < actors.size(); ++i) {
            Controller& c = *space.GetController(actors[i]);
            Vec2& v = velocity[i];
            v.x = 5.0 * input[i];
            if (c.grounded) {
                // Adding i spreads the jumps: actor 0 is due at tick 60, actor 1 at tick 59. An
                // actor in the air on its tick waits another 60.
                v.y = (tick + i) % 60 == 0 ? 32.0 : 0.0; // a jump now and then
            }
            // Applied on the ground too, so a standing actor is still pushed down, by about 0.78
            // per step. A jump at 32 rises nearly 13 units; with the height of 4 that is more than
            // the three free rows (15.36), so heads do hit platforms.
            v.y += 4.0 * -9.81 * kStep;
            const MoveResult r = space.Move(actors[i], v * kStep, kStep);
            if (r.flags & CollidedSides) { input[i] = -input[i]; }
            // Without this an actor would hang under the platform until gravity had used up its
            // upward speed.
            if ((r.flags & CollidedAbove) && v.y > 0) { v.y = 0; }
        }
        space.Step(kStep);
        benchmark::DoNotOptimize(space.TakeEvents());
    }
};

void BM_RoomStep(benchmark::State& state) {
    Room room;
    for (int i = 0; i < 100; ++i) {
        room.Step(); // let everything settle into play first
    }
    for (auto _ : state) { room.Step(); }
    state.counters["tiles"] = room.tiles;
    state.counters["colliders"] = static_cast<double>(room.space.ColliderCount());
}
BENCHMARK(BM_RoomStep)->Unit(benchmark::kMicrosecond);

void BM_SphereCastAllAcrossRoom(benchmark::State& state) {
    Room room;
    for (auto _ : state) {
        // The sphere starts at the underside of row 20 and ends one tile above the underside of
        // row 16. With its radius of one tile it takes in the platforms of both rows.
        benchmark::DoNotOptimize(room.space.SphereCastAll({16.0 * kTile, 20.0 * kTile}, kTile, {0.0, -1.0}, 3 * kTile));
    }
}
BENCHMARK(BM_SphereCastAllAcrossRoom)->Unit(benchmark::kMicrosecond);

} // namespace
