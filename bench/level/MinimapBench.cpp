// The minimap's build when the dungeon is ready: every room picture with
// its pins, for dungeons of 20 and 80 rooms made from the room templates.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "dungeon/Dungeon.h"
#include "dungeon/Room.h"
#include "generation/KorvanDungeonGenerator.h"
#include "generation/TemplateReader.h"
#include "level/KorvanMinimapRenderer.h"
#include "level/LevelHandler.h"
#include "level/content/MinimapContent.h"
#include "platform/core/Engine.h"
#include "platform/image/Png.h"

namespace {
namespace KS = KorvanSystem::KS;

/// `count` template rooms on a grid ten wide, each linked to its right-hand
/// neighbour through their side doorways, the key and logs in some rooms.
KS::Dungeon GridDungeon(int count) {
    KorvanSystem::KS::Builder::KorvanDungeonGenerator::Images images;
    std::string error;
    Engine::ReadPngFolder(Engine::AssetsFolder() / "rooms", images, error);
    std::vector<std::unique_ptr<KS::Room>> rooms;
    for (int i = 0; i < count && !images.empty(); ++i) {
        rooms.push_back(KS::Builder::ReadRoomTemplate(*images[static_cast<std::size_t>(i) % images.size()]));
        KS::Room& r = *rooms.back();
        r.Id = i + 1;
        r.X = i % 10 * 3;
        r.Y = i / 10 * 3;
    }
    const auto doorOn = [](KS::Room& from, KS::Room* to, KS::Room::WallEnum wall) {
        const auto anchors = from.FindAnchors(wall);
        if (!anchors || anchors->empty()) return;
        KS::Tile& tile = *anchors->front();
        tile.Door.emplace();
        tile.Door->RoomA = &from;
        tile.Door->RoomB = to;
    };
    for (std::size_t i = 0; i + 1 < rooms.size(); ++i)
        if (i % 10 != 9) {
            doorOn(*rooms[i], rooms[i + 1].get(), KS::Room::WallEnum::Right);
            doorOn(*rooms[i + 1], rooms[i].get(), KS::Room::WallEnum::Left);
        }
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        KS::Room& r = *rooms[i];
        if (KS::Tile* t = r.Get(r.Width / 2, r.Height - 2))
            t->Props.emplace(i == 0 ? 0 : 90000 + static_cast<int>(i), 0);
    }
    return KS::Dungeon(std::move(rooms));
}

void BM_MinimapBuild(benchmark::State& state) {
    const KS::Dungeon dungeon = GridDungeon(static_cast<int>(state.range(0)));
    Engine::Runtime runtime;
    runtime.SetHeadless(true);
    Engine::Scene& scene = Engine::SceneManager::CreateScene("MinimapBench");
    Engine::GameObject* object = scene.CreateObject("Dungeon");
    auto* handler = object->AddComponent<Pups::LevelHandler>();
    Pups::KorvanMinimapRenderer* renderer = Pups::AddMinimap(*object, *handler);
    for (auto _ : state) {
        renderer->OnKSDungeonReady(&dungeon);
        state.PauseTiming();
        // The last build's pictures go at the end of a frame, as in play.
        runtime.RunFrames(1, 1.0f / 60.0f);
        state.ResumeTiming();
    }
    state.counters["rooms"] = static_cast<double>(renderer->BuiltRoomCount());
}
BENCHMARK(BM_MinimapBuild)->Arg(20)->Arg(80)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
