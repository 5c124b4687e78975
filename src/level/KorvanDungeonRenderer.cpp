/*
 * Turns a generated dungeon into scene objects, spread over many frames. Start obtains the dungeon
 * from its generator and launches GenerateDungeon, which awaits GenerateRoom for one room after
 * another. GenerateRoom walks the room's tiles three times, for masonry and doors, for platforms
 * and for start points, then hands the finished room to the KorvanBaseGenerator listeners on this
 * object and hides it. Rooms are found by the name "Room" plus their Id, so doors and other
 * components refer to them by that string.
 */
#include "level/KorvanDungeonRenderer.h"

#include <algorithm>
#include <string>

#include "dungeon/Dungeon.h"
#include "dungeon/Room.h"
#include "gameplay/Platforms.h"
#include "level/GameTile.h"
#include "level/KorvanBaseGenerator.h"
#include "level/KorvanDungeonGenerator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace Pups {
namespace KS = KorvanSystem::KS;

namespace {
// Where the spawner object sits under a start point, in units.
constexpr float SPAWNER_DROP = 1.7066666f;
// Platforms float a little over their row's half cell.
constexpr float PLATFORM_LIFT = 2.56f + 0.1f;

// Accepts null because Room::Get gives null for a deleted cell or one beyond the room's edge, and
// callers probe neighbours there.
bool IsKind(const KS::Tile* tile, KS::TileEnum kind) { return tile && tile->TileType == kind; }
} // namespace

AnimTypeEnum TransitionForDirection(std::int32_t direction, AnimTypeEnum fallback) {
    switch (direction) {
    case 0: return AnimTypeEnum::FromBottom;
    case 1: return AnimTypeEnum::FromLeft;
    case 2: return AnimTypeEnum::FromTop;
    case 3: return AnimTypeEnum::FromRight;
    default: return fallback;
    }
}

// Falls back to a generator on the same object when none is linked, and stores it in the handle.
// The coroutine gets a bare pointer, so the generator must keep LastDungeon alive until the last
// room is built.
void KorvanDungeonRenderer::Start() {
    auto* front = generator.Get();
    if (!front) front = GetComponent<KorvanDungeonGenerator>();
    generator = front;
    if (!front || !front->EnsureCreated()) {
        Engine::Log::Error("KorvanDungeonRenderer: no dungeon to build");
        return;
    }
    StartCoroutine(GenerateDungeon(front->LastDungeon.get()));
}

// Returns the room's Id, not its position in the list, because object names are built from the Id.
// The pointer is read only after it matches a room of this dungeon, so a foreign one gives -1.
std::int32_t KorvanDungeonRenderer::RoomsIndex(const KS::Dungeon& dungeon, const KS::Room* room) {
    for (const auto& r : dungeon.Rooms())
        if (r.get() == room) return room->Id;
    return -1;
}

Engine::Prefab KorvanDungeonRenderer::GetPrefabFromTile(const KS::Room& room, const KS::Tile& tile) const {
    (void)room;
    const bool door = tile.Door.has_value();
    // A door with no RoomB leads out of the dungeon and takes the FinalDoors set. Corners below
    // ignore the door and use the plain tileset.
    const DoorStruct* doors = !door ? nullptr : tile.Door->RoomB ? &Tileset.Doors : &Tileset.FinalDoors;
    switch (tile.TileType) {
    case KS::TileEnum::Floor: return doors ? doors->TileTerreno : Tileset.TileTerreno;
    case KS::TileEnum::LeftWall: return doors ? doors->TilePareteSinistra : Tileset.TilePareteSinistra;
    case KS::TileEnum::RightWall: return doors ? doors->TilePareteDestra : Tileset.TilePareteDestra;
    case KS::TileEnum::Ceil: return doors ? doors->TileSoffitto : Tileset.TileSoffitto;
    case KS::TileEnum::CornerTopLeft: return Tileset.TileAngoloSinistroAlto;
    case KS::TileEnum::CornerTopRight: return Tileset.TileAngoloDestroAlto;
    case KS::TileEnum::CornerBottomLeft: return Tileset.TileAngoloSinistroBasso;
    case KS::TileEnum::CornerBottomRight: return Tileset.TileAngoloDestroBasso;
    // The other kinds have no masonry; the empty prefab makes GenerateRoom skip them.
    default: return {};
    }
}

// Judges the platform by its full stored length, while GenerateRoom asks GetPlatformForRun about
// each open stretch.
Engine::Prefab KorvanDungeonRenderer::GetPlatformFromTile(const KS::Room& room, const KS::Tile& tile) const {
    if (!tile.Platform || tile.Platform->XSize <= 0) return {};
    return GetPlatformForRun(room, tile.X, tile.Y, tile.Platform->XSize);
}

Engine::Prefab KorvanDungeonRenderer::GetPlatformForRun(const KS::Room& room, std::int32_t x, std::int32_t y,
                                                        std::int32_t w) const {
    if (w <= 0) return {};
    // Must come before the index is taken: the arrays hold three entries, so only widths 1 to 3
    // map to 0 to 2.
    if (w >= 4) return Tileset.Platforms.ExtPlatforms;
    const auto index = static_cast<std::size_t>(w - 1);
    // The left wall is tested first, so a platform that touches both walls gets the left joint.
    if (IsKind(room.Get(x - 1, y), KS::TileEnum::LeftWall)) return Tileset.Platforms.WallPlatformsSx[index];
    // Looks up to one cell past the end: for x = 5 and w = 2 it tests cells 6 and 7, where 7 is
    // the first cell after the platform.
    for (std::int32_t i = 1; i <= w; ++i)
        if (IsKind(room.Get(x + i, y), KS::TileEnum::RightWall)) return Tileset.Platforms.WallPlatformsDx[index];
    return Tileset.Platforms.AirPlatforms[index];
}

// Walks the platform's row and joins neighbouring open cells into runs. With X = 3, XSize = 5, a
// room 10 wide and masonry at cell 5, the result is {3, 2} and {6, 2}. It is empty when no cell is
// open.
std::vector<KorvanDungeonRenderer::PlatformRun> KorvanDungeonRenderer::PlayedPlatformRuns(const KS::Room& room,
                                                                                          const KS::Tile& tile) {
    std::vector<PlatformRun> runs;
    if (!tile.Platform || tile.Platform->XSize <= 0) return runs;
    auto open = [&room, &tile](std::int32_t x) {
        const KS::Tile* t = room.Get(x, tile.Y);
        if (!t) return false; // deleted, or past the room's edge
        switch (t->TileType) {
        case KS::TileEnum::Empty:
        case KS::TileEnum::InvisibleWall:
        case KS::TileEnum::StarterPoint: return true;
        default: return false; // drawn as masonry
        }
    };
    // In 64 bits: a stored size may reach past the int32 range; the room bounds the walk.
    const std::int64_t end = std::min<std::int64_t>(std::int64_t{tile.X} + tile.Platform->XSize, room.Width);
    // Cells left of the room are skipped: X = -2 with size 4 visits only 0 and 1.
    for (std::int64_t x = std::max(0, tile.X); x < end; ++x) {
        if (!open(static_cast<std::int32_t>(x))) continue;
        if (!runs.empty() && runs.back().X + runs.back().Width == x)
            ++runs.back().Width;
        else
            runs.push_back({static_cast<std::int32_t>(x), 1});
    }
    return runs;
}

// The dungeon must not be null and must outlive this task, which keeps the pointer across frames.
Engine::Task KorvanDungeonRenderer::GenerateDungeon(KS::Dungeon* dungeon) {
    ILoadingOverlay* overlay = LoadingOverlay;
    if (overlay) {
        overlay->Open(1);
        // Building waits until the overlay covers the screen, or the first rooms would appear in
        // view.
        co_await Engine::WaitUntil([overlay] { return overlay->IsShown(); });
    }
    const std::size_t count = dungeon->Rooms().size();
    for (std::size_t i = 0; i < count; ++i) {
        // Counts the rooms already finished: four rooms report 0, 0.25, 0.5 and 0.75. An empty
        // dungeon never enters the loop, so there is no division by zero.
        if (overlay) overlay->SetProgress(static_cast<float>(i) / static_cast<float>(count));
        co_await GenerateRoom(dungeon, dungeon->Rooms()[i].get());
    }
    // Set before the message goes out, so a receiver that asks for RendererdDungeon gets this
    // dungeon.
    rendered = dungeon;
    Object().SendMessage("OnKSDungeonReady", dungeon, Engine::SendMessageOptions::RequireReceiver);
    if (overlay) co_await overlay->Close();
}

Engine::Task KorvanDungeonRenderer::GenerateRoom(KS::Dungeon* dungeon, KS::Room* room) {
    int ticks = 0;
    const float size = TILE_SIZE;
    // Kept as a handle and looked up again after each wait, since the room object may be destroyed
    // while the task is suspended.
    Engine::Handle<Engine::GameObject> roomHandle = Object().CreateChild("Room" + std::to_string(room->Id));
    const KS::Room& r = *room;

    for (const KS::Tile& tile : r.SequenceTiles()) {
        // Counts every tile, even one that builds nothing, so a frame's share is four tiles and
        // not four objects.
        ++ticks;
        Engine::Prefab prefab = GetPrefabFromTile(r, tile);
        if (prefab)
            if (Engine::GameObject* made = Engine::Instantiate(prefab, roomHandle.Get())) {
                made->SetTag("World");
                made->SetName("Tile" + std::to_string(tile.X) + ":" + std::to_string(tile.Y));
                auto* gameTile = made->GetComponent<GameTile>();
                if (gameTile) {
                    gameTile->MapTileSize = {size, size};
                    gameTile->MapX = tile.X;
                    // Map rows run opposite to the room's rows: in a room 10 high, Y = 0 becomes
                    // row 10 and Y = 9 becomes row 1.
                    gameTile->MapY = r.Height - tile.Y;
                }
                if (tile.Door) {
                    const std::string name = "DOOR" + tile.Door->ToString();
                    made->SetName(name);
                    // Doors skip the wall branch below, so one set in a side wall does not become
                    // Grippable.
                    if (gameTile) gameTile->Attr = GameTile::AttrsEnum::None;
                    if (auto* door = made->GetComponent<DoorGameTile>()) {
                        door->PortalName = name;
                        door->TransitionAnim = TransitionForDirection(static_cast<std::int32_t>(tile.Door->Direction),
                                                                      door->TransitionAnim);
                        // Has to equal the name GenerateRoom gives the target's room object; a
                        // door without RoomB names "Final" instead.
                        door->NextRoom = tile.Door->RoomB
                                             ? "Room" + std::to_string(RoomsIndex(*dungeon, tile.Door->RoomB))
                                             : std::string("Final");
                    }
                } else if (gameTile) {
                    if (tile.TileType == KS::TileEnum::LeftWall || tile.TileType == KS::TileEnum::RightWall) {
                        gameTile->Attr = GameTile::AttrsEnum::Grippable;
                        gameTile->TileType = "Wall";
                    } else {
                        gameTile->TileType = std::string(KS::ToString(tile.TileType));
                    }
                }
                // Comes last, when the map position, attribute and type have all been filled in.
                if (gameTile) gameTile->SyncTile();
            }
        if (ticks % TILES_PER_FRAME == 0) co_await Engine::EndOfFrame();
    }

    for (const KS::Tile& tile : r.SequenceTiles()) {
        if (!tile.Platform) continue;
        // Continues the tile count instead of restarting, so the first pause here depends on how
        // many tiles the room has.
        ++ticks;
        for (const PlatformRun& run : PlayedPlatformRuns(r, tile)) {
            Engine::Prefab prefab = GetPlatformForRun(r, run.X, tile.Y, run.Width);
            if (!prefab) continue;
            Engine::GameObject* made = Engine::Instantiate(prefab, roomHandle.Get());
            if (!made) continue;
            auto* multi = made->GetComponent<MultiPlatform>();
            if (multi) multi->SetFromRun(r, run.X, tile.Y, run.Width);
            // Runs cut from one platform share its Id and so also its name.
            made->SetName("Platform" + std::to_string(tile.Platform->Id));
            // A MultiPlatform is placed at its run's first cell, the fixed templates at the middle
            // one. The division is whole: a run at X = 4 of width 2 or 3 is placed at cell 5.
            const float x = multi ? static_cast<float>(run.X) * size : static_cast<float>(run.X + run.Width / 2) * size;
            made->transform.SetLocalPosition({x, static_cast<float>(r.Height - tile.Y) * size + PLATFORM_LIFT, 0});
        }
        if (ticks % PLATFORM_TICKS_PER_FRAME == 0) co_await Engine::EndOfFrame();
    }

    for (const KS::Tile& tile : r.SequenceTiles()) {
        if (tile.TileType != KS::TileEnum::StarterPoint) continue;
        Engine::GameObject* roomObject = roomHandle.Get();
        if (!roomObject) co_return;
        const float x = static_cast<float>(tile.X) * size;
        roomObject->CreateChild("SpawnPoint")->transform.SetLocalPosition({x, static_cast<float>(tile.Y) * size, 0});
        // The spawner is optional; the SpawnPoint child is made either way.
        if (SpawnerPrefab)
            if (Engine::GameObject* spawner = Engine::Instantiate(SpawnerPrefab, roomObject))
                spawner->transform.SetLocalPosition({x, static_cast<float>(tile.Y - 1) * size - SPAWNER_DROP, 0});
    }

    Engine::GameObject* roomObject = roomHandle.Get();
    if (!roomObject) co_return;
    // Listeners run when the room's own objects exist and before it is hidden, so they can add to
    // a complete room.
    for (KorvanBaseGenerator* listener : GetComponents<KorvanBaseGenerator>())
        listener->OnKorvanRoom(size, r, roomObject);
    roomObject->SetActive(false);
}
} // namespace Pups
