// The gameplay scene headless: wall time from loading the scene to the
// dungeon's announcement, simulation frames per second (physics steps and
// updates, nothing drawn) and the time to draw one frame offscreen.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <map>

#include "dungeon/Dungeon.h"
#include "game/GamePlayScene.h"
#include "generation/KorvanDungeonGenerator.h"
#include "generation/TemplateReader.h"
#include "level/KorvanDungeonRenderer.h"
#include "platform/core/Engine.h"
#include "platform/image/Png.h"
#include "platform/input/GameInput.h"
#include "platform/picture/Graphics.h"
#include "platform/picture/PictureSystem.h"
#include <sstream>

namespace {
constexpr float FRAME = 1.0f / 60.0f;

/// The dungeon a bound gives depends on the seed: take the first seed
/// from 1 that reaches the bound (else the largest found).
std::int32_t SeedWithMostRooms(int bound) {
    static std::map<int, std::int32_t> found;
    if (auto it = found.find(bound); it != found.end()) return it->second;
    using Front = KorvanSystem::KS::Builder::KorvanDungeonGenerator;
    Front::Images images;
    std::string error;
    Engine::ReadPngFolder(Engine::AssetsFolder() / "rooms", images, error);
    std::int32_t best = 1;
    std::size_t most = 0;
    for (std::int32_t seed = 1; seed <= 300 && most < static_cast<std::size_t>(bound); ++seed) {
        Front::InternalGenerator g(seed, images);
        g.Trace = nullptr;
        g.MaxRoom = bound;
        const std::size_t n = g.Generate().Rooms().size();
        if (n > most) most = n, best = seed;
    }
    return found[bound] = best;
}

/// A stored dungeon of exactly `count` rooms: the room templates in turn
/// (the generator's layouts stop short of 20 rooms with these templates).
std::vector<std::uint8_t> StoredDungeon(int count) {
    using Front = KorvanSystem::KS::Builder::KorvanDungeonGenerator;
    Front::Images images;
    std::string error;
    Engine::ReadPngFolder(Engine::AssetsFolder() / "rooms", images, error);
    std::vector<std::unique_ptr<KorvanSystem::KS::Room>> rooms;
    for (int i = 0; i < count && !images.empty(); ++i)
        rooms.push_back(
            KorvanSystem::KS::Builder::ReadRoomTemplate(*images[static_cast<std::size_t>(i) % images.size()]));
    KorvanSystem::KS::Dungeon dungeon(std::move(rooms));
    std::ostringstream out;
    dungeon.Save(out);
    const std::string bytes = out.str();
    return {bytes.begin(), bytes.end()};
}

struct Game {
    Engine::Runtime runtime;
    std::unique_ptr<Engine::GameInput> input;
    int frames = 0;

    explicit Game(int rooms, bool stored = false) {
        runtime.SetHeadless(true);
        input = std::make_unique<Engine::GameInput>(runtime, nullptr, nullptr,
                                                    Engine::InputSystem::Options{.Gamepads = false});
        Pups::GamePlaySceneOptions& o = Pups::GamePlaySceneOptions::Next();
        o = {};
        if (stored)
            o.Dungeon = StoredDungeon(rooms);
        else
            o.Seed = SeedWithMostRooms(rooms);
        o.MaxRooms = rooms;
        Pups::RegisterLevelScenes();
    }
    ~Game() { Pups::GamePlaySceneOptions::Next() = {}; }

    bool Ready() const {
        auto* r = Engine::FindObjectOfType<Pups::KorvanDungeonRenderer>();
        return r && r->RendererdDungeon();
    }
    /// Loads the scene and runs frames until the dungeon is announced.
    void Start() {
        Engine::SceneManager::LoadScene(Pups::GAMEPLAY_SCENE);
        while (!Ready() && frames < 100000) {
            runtime.RunFrame(FRAME);
            ++frames;
        }
    }
};

void BM_SceneStartToDungeonReady(benchmark::State& state) {
    const int rooms = static_cast<int>(state.range(0));
    const bool stored = state.range(1) != 0;
    int frames = 0;
    std::size_t built = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto game = std::make_unique<Game>(rooms, stored);
            state.ResumeTiming();
            game->Start();
            state.PauseTiming();
            frames = game->frames;
            built = Engine::FindObjectOfType<Pups::KorvanDungeonRenderer>()->RendererdDungeon()->Rooms().size();
        }
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    state.counters["rooms"] = static_cast<double>(built);
}
// Second argument 0: generated with that room bound; 1: a stored dungeon of exactly that many rooms.
BENCHMARK(BM_SceneStartToDungeonReady)
    ->Args({20, 0})
    ->Args({40, 0})
    ->Args({20, 1})
    ->Args({40, 1})
    ->Args({80, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_SimulationFrame(benchmark::State& state) {
    Game game(20);
    game.Start();
    game.runtime.RunFrames(120, FRAME); // the start transition is over
    for (auto _ : state) game.runtime.RunFrame(FRAME);
    state.SetItemsProcessed(state.iterations()); // items/s = simulated frames per second
}
BENCHMARK(BM_SimulationFrame)->Unit(benchmark::kMicrosecond);

void BM_DrawFrame(benchmark::State& state) {
    Game game(20);
    game.Start();
    game.runtime.RunFrames(120, FRAME);
    std::unique_ptr<Engine::Graphics> offscreen = Engine::Graphics::CreateOffscreen();
    Engine::PictureSystem picture(*offscreen);
    picture.DrawGate = [] { return false; }; // only the measured draws
    for (auto _ : state) picture.DrawFrame(1);
    state.counters["sprites"] = picture.LastFrame().Sprites;
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
