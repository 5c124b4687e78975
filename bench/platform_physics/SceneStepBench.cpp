// The same room as scene objects: tile colliders under a room object, actors
// moving their controllers in FixedUpdate, bodies with colliders. Measures a
// whole headless frame of one physics step, transform sync included. The
// argument adds inactive copies of the room at the same place, as a built
// dungeon has them.

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"

#include "RoomLayout.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Engine;

constexpr float kTile = BenchRoom::TILE;
constexpr int kCols = BenchRoom::COLS;
constexpr int kRows = BenchRoom::ROWS;
using BenchRoom::Solid;

// Walks at a fixed speed, turns round at side contacts and jumps from the ground on every 60th
// tick. The controller is not owned and must be set before the first FixedUpdate, which uses it
// unchecked.
class Walker : public Component {
public:
    CharacterController* controller = nullptr;
    Vector3 speed;
    float input = 1.0f;
    int tick = 0;

protected:
    void FixedUpdate() override {
        ++tick;
        if (controller->IsGrounded()) { speed.y = tick % 60 == 0 ? 32.0f : 0.0f; }
        speed.x = 5.0f * input;
        // Speed is in units per second and is scaled by the step only in Move. Gravity is added
        // even on the ground, after the reset above, so the walker keeps being pressed onto the
        // floor.
        speed.y += 4.0f * Physics::Gravity().y * Time::DeltaTime();
        const CollisionFlags f = controller->Move(speed * Time::DeltaTime());
        if (Any(f, CollisionFlags::Sides)) { input = -input; }
    }
};

void BM_SceneRoomFrame(benchmark::State& state) {
    Runtime runtime;
    runtime.SetHeadless(true);
    Scene& scene = SceneManager::CreateScene("Bench");
    GameObject* room = nullptr;
    int tiles = 0;
    // The loop includes its upper end: argument 0 builds just the active room, argument 20 builds
    // it and 20 inactive copies. The difference between the two results is what the inactive
    // copies cost.
    for (int r = 0; r <= state.range(0); ++r) {
        GameObject* copy = scene.CreateObject("Room");
        for (int row = 0; row < kRows; ++row) {
            for (int col = 0; col < kCols; ++col) {
                if (!Solid(col, row)) { continue; }
                GameObject* t = copy->CreateChild("Tile");
                t->transform.SetLocalPosition({col * kTile + kTile / 2, row * kTile + kTile / 2, 0.0f});
                t->AddComponent<BoxCollider>()->SetSize({kTile, kTile, 1.0f});
                // Counts the tiles of inactive copies as well: one room has 206, so argument 20
                // reports 21 * 206 = 4326.
                ++tiles;
            }
        }
        if (r == 0) {
            room = copy;
        } else {
            copy->SetActive(false);
        }
    }
    for (int i = 0; i < 50; ++i) {
        GameObject* a = room->CreateChild("Actor");
        // Set in world space, while the tiles are placed relative to their room; the two line up
        // only while the room object stays at the origin.
        a->transform.SetPosition({(2 + (i * 7) % 29) * kTile, (1 + 4 * (i % 5)) * kTile + 0.5f, 0.0f});
        auto* cc = a->AddComponent<CharacterController>();
        cc->SetRadius(1.2f);
        cc->SetHeight(4.0f);
        cc->SetCenter({0.0f, 2.0f, 0.0f});
        auto* w = a->AddComponent<Walker>();
        w->controller = cc;
        w->input = i % 2 ? 1.0f : -1.0f;
        // Different starting ticks spread the jumps: walker 10 reaches tick 60 after 50 steps,
        // walker 0 after 60.
        w->tick = i;
    }
    for (int i = 0; i < 50; ++i) {
        GameObject* b = room->CreateChild("Crate");
        b->transform.SetPosition({(2.5f + (i * 11) % 28) * kTile, (2.5f + 4 * (i % 5)) * kTile, 0.0f});
        if (i % 2) {
            b->AddComponent<BoxCollider>()->SetSize({1.2f, 1.2f, 1.0f});
        } else {
            b->AddComponent<SphereCollider>()->SetRadius(0.6f);
        }
        b->AddComponent<Rigidbody>()->SetVelocity({(i % 3 - 1) * 4.0f, 2.0f, 0.0f});
    }
    // Lets actors and crates drop and start moving before timing. Frames as long as the fixed step
    // are what give one physics step per frame.
    runtime.RunFrames(100, Time::FixedDeltaTime());
    for (auto _ : state) { runtime.RunFrame(Time::FixedDeltaTime()); }
    state.counters["tiles"] = tiles;
}
BENCHMARK(BM_SceneRoomFrame)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);

} // namespace
