/*
 * Measures the basic costs of the object system: a frame of many updating components, messages
 * sent to one object or to a tree of children, and reading an object through a handle. Each
 * benchmark makes its own Runtime, fills the active scene and then times only the repeated call.
 * Mover is the component that does work and receives messages; Bystander adds components that
 * handle none.
 */
#include <benchmark/benchmark.h>

#include "platform/core/Engine.h"

using namespace Engine;

namespace {

class Mover : public Component {
public:
    float speed = 1;
    // Messages are found by the names in this table, so a handler missing from it cannot be
    // reached by name through it. It is built once, on the first call, and shared by all Movers.
    static const MessageTable& Messages() {
        static const auto table = MessageTable::Of<Mover>({
            {"OnUpdateLocalClient", &Mover::OnUpdateLocalClient},
            {"ApplyDamage", &Mover::ApplyDamage},
        });
        return table;
    }
    void OnUpdateLocalClient() { ticks++; }
    void ApplyDamage(float amount) { health -= amount; }
    int ticks = 0;
    float health = 100;

protected:
    void Update() override {
        GetTransform().SetLocalPosition(GetTransform().LocalPosition() + Vector3(speed * Time::DeltaTime(), 0, 0));
    }
};

class Bystander : public Component {};

void BM_FrameOfUpdatingObjects(benchmark::State& state) {
    // Declared before the runtime, so it is destroyed after it and is still in place during
    // shutdown.
    LogCapture quiet;
    Runtime runtime;
    runtime.SetHeadless(true);
    Scene& scene = SceneManager::GetActiveScene();
    for (int i = 0; i < state.range(0); ++i) scene.CreateObject("Mover")->AddComponent<Mover>();
    // One untimed frame first, so that work done only on an object's first frame stays out of the
    // figure.
    runtime.RunFrame(0.02f);
    for (auto _ : state) runtime.RunFrame(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameOfUpdatingObjects)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_SendMessage(benchmark::State& state) {
    LogCapture quiet;
    Runtime runtime;
    GameObject* o = SceneManager::GetActiveScene().CreateObject("Actor");
    o->AddComponent<Bystander>();
    o->AddComponent<Mover>();
    o->AddComponent<Bystander>();
    for (auto _ : state) o->SendMessage("OnUpdateLocalClient");
}
BENCHMARK(BM_SendMessage);

void BM_SendMessageWithArgument(benchmark::State& state) {
    LogCapture quiet;
    Runtime runtime;
    GameObject* o = SceneManager::GetActiveScene().CreateObject("Actor");
    o->AddComponent<Mover>();
    for (auto _ : state) o->SendMessage("ApplyDamage", 1.0f);
}
BENCHMARK(BM_SendMessageWithArgument);

// The cost of a message without a receiver: Mover's table has no such name and Bystander declares
// no table.
void BM_SendMessageUnhandled(benchmark::State& state) {
    LogCapture quiet;
    Runtime runtime;
    GameObject* o = SceneManager::GetActiveScene().CreateObject("Door");
    o->AddComponent<Bystander>();
    o->AddComponent<Mover>();
    for (auto _ : state) o->SendMessage("OnPlayerWarpTo");
}
BENCHMARK(BM_SendMessageUnhandled);

void BM_BroadcastMessage(benchmark::State& state) {
    LogCapture quiet;
    Runtime runtime;
    GameObject* root = SceneManager::GetActiveScene().CreateObject("Room");
    for (int i = 0; i < state.range(0); ++i) root->CreateChild("Tile")->AddComponent<Mover>();
    for (auto _ : state) root->BroadcastMessage("OnUpdateLocalClient");
    // Items are receiving children, so the rate is per delivery, not per broadcast.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BroadcastMessage)->Arg(100);

void BM_HandleGet(benchmark::State& state) {
    LogCapture quiet;
    Runtime runtime;
    Handle<GameObject> h = SceneManager::GetActiveScene().CreateObject("Target");
    for (auto _ : state) benchmark::DoNotOptimize(h.Get());
}
BENCHMARK(BM_HandleGet);

} // namespace

BENCHMARK_MAIN();
