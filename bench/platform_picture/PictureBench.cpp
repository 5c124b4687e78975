// Frame cost with the software renderer at 1920 x 1080: the slowest way the
// game can draw, so the figures are an upper bound.
#include <benchmark/benchmark.h>

#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/picture/Camera.h"
#include "platform/picture/Geometry.h"
#include "platform/picture/PictureSystem.h"
#include "platform/picture/SpriteRenderer.h"
#include "platform/picture/UiFactory.h"
#include "platform/sandbox/SandboxArt.h"

namespace {

using namespace Engine;

// 2,000 puppies in view; the argument is their height on screen in pixels
// (software drawing is bound by the pixels it blends).
void BM_Frame2000Sprites(benchmark::State& state) {
    Runtime runtime;
    Random::InitState(3);
    auto g = Graphics::CreateOffscreen();
    PictureSystem picture(*g);
    Scene& scene = SceneManager::CreateScene("Bench");
    GameObject* cam = scene.CreateObject("Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->OrthographicSize = 5;
    auto frames = SandboxArt::PuppyRun(Color::FromHex("#c8894e"));
    for (int i = 0; i < 2000; ++i) {
        GameObject* o = scene.CreateObject("S");
        o->transform.SetPosition({Random::Range(-8.5f, 8.5f), Random::Range(-4.5f, 4.5f), 0});
        // The puppy is 144 pixels tall at scale 1 with this camera.
        float scale = float(state.range(0)) / 144.0f;
        o->transform.SetLocalScale({scale, scale, 1});
        auto* r = o->AddComponent<SpriteRenderer>();
        r->Sprite = frames[size_t(i % 4)];
        r->SortingOrder = Random::Range(0, 10);
        r->FlipX = i % 2;
        r->Tint = i % 3 ? Color::White() : Color::FromHex("#7cb3ff");
    }
    for (auto _ : state) picture.DrawFrame(0.5f);
    state.counters["sprites"] = picture.LastFrame().Sprites;
}
BENCHMARK(BM_Frame2000Sprites)->Arg(32)->Arg(64)->Arg(144)->Unit(benchmark::kMillisecond);

void BM_FrameFullUi(benchmark::State& state) {
    Runtime runtime;
    auto g = Graphics::CreateOffscreen();
    PictureSystem picture(*g);
    Scene& scene = SceneManager::CreateScene("Bench");
    GameObject* canvas = Ui::CreateCanvas(scene, "Canvas");
    SpritePtr panel = SandboxArt::RoundedPanel();
    // A menu screen's worth: a backdrop, a grid of 24 cards with a picture,
    // two labels and a bar each, a header with buttons and counters.
    Ui::CreateImage(*canvas, "Back", {{0, 0}, {}, {REFERENCE_WIDTH, REFERENCE_HEIGHT}, {0, 0}},
                    Color::FromHex("#263238"));
    for (int i = 0; i < 4; ++i)
        Ui::CreateButton(*canvas, "Btn", {{0, 0}, {40.0f + 300 * float(i), 30}, {260, 80}, {0, 0}}, "Button",
                         Color::FromHex("#ff9800"), panel);
    GameObject* grid = Ui::CreateElement(*canvas, "Grid", {{0, 0}, {40, 150}, {1840, 900}, {0, 0}});
    auto* layout = grid->AddComponent<GridLayoutGroup>();
    layout->CellSize = {290, 280};
    layout->CellSpacing = {16, 16};
    for (int i = 0; i < 18; ++i) {
        Image* card = Ui::CreateImage(*grid, "Card", {}, Color::FromHex("#37474f"), panel);
        GameObject& c = card->Object();
        Ui::CreateImage(c, "Pic", {{0.5f, 0}, {0, 20}, {140, 140}, {0.5f, 0}}, Color::White(), SandboxArt::Apple());
        Ui::CreateText(c, "Name", {{0, 0}, {10, 170}, {270, 40}, {0, 0}}, "Puppy " + std::to_string(i), 32);
        Ui::CreateText(c, "Level", {{0, 0}, {10, 205}, {270, 30}, {0, 0}}, "Level 3 - 120/400", 22);
        Image* bar = Ui::CreateImage(c, "Bar", {{0, 0}, {10, 240}, {270, 20}, {0, 0}}, Color::FromHex("#66bb6a"));
        bar->FillMethod = Image::FillMethodEnum::Horizontal;
        bar->FillAmount = float(i % 10) / 10;
    }
    for (auto _ : state) picture.DrawFrame(1);
    state.counters["draw_calls"] = g->DrawCalls();
}
BENCHMARK(BM_FrameFullUi)->Unit(benchmark::kMillisecond);

void BM_EmptyFrame(benchmark::State& state) {
    Runtime runtime;
    auto g = Graphics::CreateOffscreen();
    PictureSystem picture(*g);
    SceneManager::CreateScene("Empty");
    for (auto _ : state) picture.DrawFrame(1);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
