// What the puppies cost: painting the whole roster, and physics steps of a
// room with many running, jumping actors on the real controller.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "game/CharactersDatabase.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "gameplay/content/GameplayContent.h"
#include "platform/core/Engine.h"
#include "platform/input/GameInput.h"
#include "platform/physics/Physics.h"

namespace {
void PaintRoster(benchmark::State& state) {
    auto db = Pups::DefaultCharactersDatabase();
    for (auto _ : state) {
        for (auto& puppy : db.Puppies) Pups::PaintPuppy(puppy);
        benchmark::DoNotOptimize(db.Puppies.front().HeadSprites.Stand.front());
    }
}
BENCHMARK(PaintRoster)->Unit(benchmark::kMillisecond);

// n puppies on one floor, all steered by the same held keys; one
// iteration is one physics step of the whole room.
void RunningPuppies(benchmark::State& state) {
    setenv("PUPS_AUDIO", "silent", 1);
    Engine::Runtime runtime;
    runtime.SetHeadless(true);
    Engine::GameInput input(runtime, nullptr, nullptr, Engine::InputSystem::Options{.Gamepads = false});
    Pups::RegisterGameplayContent();
    const int n = int(state.range(0));
    Engine::SceneManager::Register("Bench", [n](Engine::Scene& scene) {
        Engine::GameObject* floor = scene.CreateObject("Floor");
        floor->SetTag("World");
        floor->transform.SetPosition({0, -1, 0});
        floor->AddComponent<Engine::BoxCollider>()->SetSize({4000, 2, 5});
        Engine::Instantiate("FollowCamera");
        Engine::Instantiate("GameplayControls");
        for (int i = 0; i < n; ++i) Engine::Instantiate("LocalBunnyPlayer", nullptr, {float(i) * 8, 2.1f, 0});
    });
    Engine::SceneManager::LoadScene("Bench");
    input.Input().Desktop().KeyDown(*Engine::KeyFromName("Right"));
    runtime.RunFrames(5, 0.02f);
    int frame = 0;
    for (auto _ : state) {
        // A jump now and then keeps the state machine and the puffs busy.
        auto space = *Engine::KeyFromName("Space");
        if (frame % 40 == 0) input.Input().Desktop().KeyDown(space);
        if (frame % 40 == 1) input.Input().Desktop().KeyUp(space);
        runtime.RunFrame(0.02f);
        ++frame;
    }
    state.counters["puppies"] = double(n);
}
BENCHMARK(RunningPuppies)->Arg(1)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
