// The renderer on a hand-made two-room dungeon: what it names, which
// template it picks, where it puts things.
#include <gtest/gtest.h>

#include "LevelWorld.h"
#include "dungeon/Room.h"
#include "game/GamePlayScene.h"
#include "game/LoadingScreen.h"
#include "level/GameTile.h"
#include "level/KorvanBaseGenerator.h"
#include "level/KorvanDungeonGenerator.h"
#include "level/KorvanDungeonRenderer.h"
#include "level/content/LevelContent.h"

namespace Pups::Testing {
namespace KS = KorvanSystem::KS;

namespace {
/// Hears of every room the renderer built.
class RoomListener : public KorvanBaseGenerator {
public:
    std::vector<std::string> Rooms;
    std::vector<bool> ActiveWhenHeard;
    // Besides the name and Id, the active flag is recorded at the moment of the call, because the
    // renderer switches the rooms off later and the end state would not show it.
    void OnKorvanRoom(float tileSize, const KS::Room& room, Engine::GameObject* roomObject) override {
        EXPECT_FLOAT_EQ(tileSize, 5.12f);
        Rooms.push_back(roomObject->Name() + "/" + std::to_string(room.Id));
        ActiveWhenHeard.push_back(roomObject->ActiveSelf());
    }
};

// Row 0 is the ceiling and the last row the floor, so model rows count downwards. The row tests
// come before the column tests, which makes the four corner tiles Ceil or Floor at first; they are
// overwritten afterwards. The corner kinds are named the other way up: the one at 0,0, in the
// ceiling row, is CornerBottomLeft.
void Walls(KS::Room& r) {
    for (KS::Tile& t : r.SequenceTiles()) {
        if (t.Y == 0)
            t.TileType = KS::TileEnum::Ceil;
        else if (t.Y == r.Height - 1)
            t.TileType = KS::TileEnum::Floor;
        else if (t.X == 0)
            t.TileType = KS::TileEnum::LeftWall;
        else if (t.X == r.Width - 1)
            t.TileType = KS::TileEnum::RightWall;
    }
    r.Get(0, 0)->TileType = KS::TileEnum::CornerBottomLeft;
    r.Get(r.Width - 1, 0)->TileType = KS::TileEnum::CornerBottomRight;
    r.Get(0, r.Height - 1)->TileType = KS::TileEnum::CornerTopLeft;
    r.Get(r.Width - 1, r.Height - 1)->TileType = KS::TileEnum::CornerTopRight;
}

// This sets one side of a link only. The twin in the other room needs a call of its own, and a
// null target marks the exit.
void Door(KS::Room& in, int x, int y, KS::Room* to, KS::Door::DirectionEnum dir, int index) {
    KS::Door d;
    d.Index = index;
    d.RoomA = &in;
    d.RoomB = to;
    d.Direction = dir;
    in.Get(x, y)->Door = d;
}

// The width goes both into the constructor and into XSize, so the two agree for whichever the
// renderer reads.
void Platform(KS::Room& r, int x, int y, int width, int id) {
    r.Get(x, y)->Platform = KS::Tile::TileObject(id, width);
    r.Get(x, y)->Platform->XSize = width;
}

/// Room 7 (start) and room 9, linked left-to-right; room 9 holds the exit.
std::unique_ptr<KS::Dungeon> TwoRooms() {
    auto a = std::make_unique<KS::Room>(11, 11);
    auto b = std::make_unique<KS::Room>(22, 11);
    // The Ids differ from the list positions 0 and 1, so code that mixes up the two gives visibly
    // wrong names.
    a->Id = 7;
    b->Id = 9;
    Walls(*a);
    Walls(*b);
    a->Get(2, 2)->TileType = KS::TileEnum::StarterPoint;
    a->Get(5, 5)->TileType = KS::TileEnum::InvisibleWall;
    // Doors come in pairs with opposite directions, each on the wall its direction names: 0 and 1
    // join the rooms sideways, 2 and 3 vertically. Door 4 has no room behind it and becomes the
    // exit.
    Door(*a, 10, 9, b.get(), KS::Door::DirectionEnum::Right, 0);
    Door(*b, 0, 9, a.get(), KS::Door::DirectionEnum::Left, 1);
    Door(*a, 4, 10, b.get(), KS::Door::DirectionEnum::Bottom, 2);
    Door(*b, 4, 0, a.get(), KS::Door::DirectionEnum::Top, 3);
    Door(*b, 21, 5, nullptr, KS::Door::DirectionEnum::Right, 4);
    Platform(*a, 1, 7, 2, 100); // against the left wall
    Platform(*a, 4, 3, 3, 101); // in the air
    Platform(*a, 7, 4, 3, 102); // the right wall at X + 3
    Platform(*b, 6, 8, 5, 103); // long
    std::vector<std::unique_ptr<KS::Room>> rooms;
    // Moving the unique_ptrs leaves the rooms where they are in memory, so the raw RoomA and RoomB
    // pointers set above stay valid.
    rooms.push_back(std::move(a));
    rooms.push_back(std::move(b));
    return std::make_unique<KS::Dungeon>(std::move(rooms));
}

struct RendererWorld {
    Engine::Runtime runtime;
    Engine::GameObject* dungeon = nullptr;
    ReadyProbe* probe = nullptr;
    RoomListener* listener = nullptr;
    KorvanDungeonRenderer* renderer = nullptr;

    explicit RendererWorld(bool withOverlay = true) {
        runtime.SetHeadless(true);
        RegisterLevelScenes();
        // The scene callback captures this and fills in the pointers below, which belong to the
        // scene's objects and not to this struct.
        Engine::SceneManager::Register("RendererTest", [this, withOverlay](Engine::Scene& scene) {
            dungeon = scene.CreateObject("Dungeon");
            auto* front = dungeon->AddComponent<KorvanDungeonGenerator>();
            // The dungeon is put in place by hand before the renderer is added, so the renderer
            // draws this known layout.
            front->LastDungeon = TwoRooms();
            renderer = dungeon->AddComponent<KorvanDungeonRenderer>();
            renderer->Tileset = DungeonTileset();
            renderer->SpawnerPrefab = {LevelTemplates::SPAWNER};
            if (withOverlay) renderer->LoadingOverlay = &LoadingScreen::Overlay();
            listener = dungeon->AddComponent<RoomListener>();
            probe = dungeon->AddComponent<ReadyProbe>();
        });
        Engine::SceneManager::LoadScene("RendererTest");
        // The probe is read at once, so LoadScene must already have run the callback above. The
        // loop gives up after 5000 frames without failing, which is why tests that depend on a
        // finished build assert that Ready is 1.
        for (int i = 0; i < 5000 && probe->Ready == 0; ++i) runtime.RunFrame(FRAME);
    }

    // Inactive rooms are found too, and a path with no object gives null, which the tests use to
    // prove absence.
    Engine::GameObject* Get(const std::string& path) const { return dungeon->FindChild(path); }
};
} // namespace

TEST(Renderer, WithoutAnOverlayBuildsTheRoomsBare) {
    RendererWorld w(false);
    ASSERT_EQ(w.probe->Ready, 1);
    // With no overlay there is nobody to report progress to and the loading scene is never brought
    // in, yet both rooms are still built in order.
    EXPECT_TRUE(w.probe->Progress.empty());
    EXPECT_EQ(Engine::SceneManager::GetSceneByName(LoadingScreen::SCENE_NAME), nullptr);
    EXPECT_EQ(w.listener->Rooms, (std::vector<std::string>{"Room7/7", "Room9/9"}));
}

TEST(Renderer, NamesRoomsTilesAndDoorsAndSetsWhereDoorsLead) {
    Engine::LogCapture log;
    RendererWorld w;
    ASSERT_EQ(w.probe->Ready, 1);
    // Two rooms give 0/2 and 1/2; a final 1.0 is not reported.
    EXPECT_EQ(w.probe->Progress, (std::vector<float>{0.0f, 0.5f}));
    EXPECT_EQ(w.listener->Rooms, (std::vector<std::string>{"Room7/7", "Room9/9"}));
    // Listeners hear of a room while it is still active; by the time the dungeon is ready both
    // rooms are off.
    EXPECT_EQ(w.listener->ActiveWhenHeard, (std::vector<bool>{true, true}));
    EXPECT_FALSE(w.Get("Room7")->ActiveSelf());
    EXPECT_FALSE(w.Get("Room9")->ActiveSelf());

    // The object's name keeps the model row, 10, while MapY is turned over so that it grows
    // upwards: 11 - 10 = 1, which puts the tile at y 5.12.
    Engine::GameObject* tile = w.Get("Room7/Tile3:10");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->Tag(), "World");
    auto* gt = tile->GetComponent<GameTile>();
    EXPECT_EQ(gt->MapX, 3);
    EXPECT_EQ(gt->MapY, 1); // Height 11 - row 10
    EXPECT_NEAR(tile->transform.Position().x, 3 * 5.12f, 1e-4f);
    EXPECT_NEAR(tile->transform.Position().y, 5.12f, 1e-4f);
    // Empty, invisible-wall and start tiles make no object.
    EXPECT_EQ(w.Get("Room7/Tile5:5"), nullptr);
    EXPECT_EQ(w.Get("Room7/Tile2:2"), nullptr);
    EXPECT_EQ(w.Get("Room7/Tile4:4"), nullptr);

    for (DoorGameTile* d : w.Get("Room7")->GetComponentsInChildren<DoorGameTile>(true)) {
        EXPECT_EQ(d->PortalName, d->Object().Name());
        EXPECT_EQ(d->NextRoom, "Room9");
        EXPECT_FALSE(d->HasAttr(GameTile::AttrsEnum::Grippable));
        // The twin in the other room carries the same name.
        EXPECT_NE(w.Get("Room9/" + d->PortalName), nullptr) << d->PortalName;
    }
    const struct {
        int x, y;
        AnimTypeEnum anim;
    } rows[] = {{10, 9, AnimTypeEnum::FromLeft}, {4, 10, AnimTypeEnum::FromTop}};
    // The transition is named for the side opposite the door: leaving by the right door plays
    // FromLeft, leaving by the bottom one FromTop. Doors are found by the turned-over row, so row
    // 9 is looked up as MapY 2.
    for (const auto& row : rows) {
        DoorGameTile* found = nullptr;
        for (DoorGameTile* d : w.Get("Room7")->GetComponentsInChildren<DoorGameTile>(true))
            if (d->MapX == row.x && d->MapY == 11 - row.y) found = d;
        ASSERT_NE(found, nullptr) << row.x << "," << row.y;
        EXPECT_EQ(found->TransitionAnim, row.anim);
    }
    for (DoorGameTile* d : w.Get("Room9")->GetComponentsInChildren<DoorGameTile>(true)) {
        // Column 21 is the right wall of the room of width 22, where the door without a target
        // stands.
        if (d->MapX == 21) {
            EXPECT_EQ(d->Object().Name(), "DOORFINAL");
            EXPECT_EQ(d->NextRoom, "Final");
            EXPECT_NE(d->Object().FindChild("PortaFinale"), nullptr); // the exit template
        } else {
            EXPECT_EQ(d->NextRoom, "Room7");
            EXPECT_EQ(d->TransitionAnim, d->MapX == 0 ? AnimTypeEnum::FromRight : AnimTypeEnum::FromBottom);
        }
    }
    EXPECT_FALSE(log.Contains(Engine::LogLevel::Error, ""));
}

TEST(Renderer, TypesTilesByKindAndOnlySideWallsAreGrippable) {
    RendererWorld w;
    // Left and right walls share the type Wall, while floor, ceiling and corners keep separate
    // names and give no grip.
    const struct {
        const char* path;
        const char* type;
        bool grip;
    } rows[] = {
        {"Room7/Tile0:5", "Wall", true},
        {"Room7/Tile10:5", "Wall", true},
        {"Room7/Tile5:10", "Floor", false},
        {"Room7/Tile5:0", "Ceil", false},
        {"Room7/Tile0:0", "CornerBottomLeft", false},
        {"Room7/Tile10:10", "CornerTopRight", false},
    };
    for (const auto& row : rows) {
        Engine::GameObject* o = w.Get(row.path);
        ASSERT_NE(o, nullptr) << row.path;
        auto* t = o->GetComponent<GameTile>();
        EXPECT_EQ(t->TileType, row.type) << row.path;
        EXPECT_EQ(t->SurfaceGrippable(), row.grip) << row.path;
    }
}

TEST(Renderer, PicksPlatformTemplatesByWidthAndNeighboursAndPlacesThem) {
    RendererWorld w;
    // The part names tell which template was used, and the positions check its anchor. Platform101
    // covers columns 4 to 6, so its centre is column 5, x 25.6; its row 3 turns into 8, and 8 *
    // 5.12 + 2.66 gives y 43.62.
    const struct {
        const char* path;
        const char* templateRoot; // a part only that template has
        float x, y;
    } rows[] = {
        // Width 2 with a left wall: element 1 of the wall-left list, centred on X + 1.
        {"Room7/Platform100", "Bracket", (1 + 1) * 5.12f, (11 - 7) * 5.12f + 2.66f},
        // Width 3 in the air at X 4: centred on X 5.
        {"Room7/Platform101", "Plank", (4 + 1) * 5.12f, (11 - 3) * 5.12f + 2.66f},
        {"Room7/Platform102", "Bracket", (7 + 1) * 5.12f, (11 - 4) * 5.12f + 2.66f},
        // Width 5: the long platform, placed at its own tile.
        {"Room9/Platform103", "Start", 6 * 5.12f, (11 - 8) * 5.12f + 2.66f},
    };
    for (const auto& row : rows) {
        Engine::GameObject* o = w.Get(row.path);
        ASSERT_NE(o, nullptr) << row.path;
        EXPECT_NE(o->FindChild(row.templateRoot), nullptr) << row.path;
        EXPECT_NEAR(o->transform.LocalPosition().x, row.x, 1e-3f) << row.path;
        EXPECT_NEAR(o->transform.LocalPosition().y, row.y, 1e-3f) << row.path;
    }
    const KS::Room& a = *w.dungeon->GetComponent<KorvanDungeonGenerator>()->LastDungeon->Rooms()[0];
    const KS::Room& b = *w.dungeon->GetComponent<KorvanDungeonGenerator>()->LastDungeon->Rooms()[1];
    // The same choice is asked for directly: a wall to the left of the first tile, no wall, a wall
    // right after the last tile, and a width of 5. The tile at 3,3 carries no platform and yields
    // an empty prefab.
    EXPECT_EQ(w.renderer->GetPlatformFromTile(a, *a.Get(1, 7)).name, "PlatformWallSx2");
    EXPECT_EQ(w.renderer->GetPlatformFromTile(a, *a.Get(4, 3)).name, "PlatformAir3");
    EXPECT_EQ(w.renderer->GetPlatformFromTile(a, *a.Get(7, 4)).name, "PlatformWallDx3");
    EXPECT_EQ(w.renderer->GetPlatformFromTile(b, *b.Get(6, 8)).name, "PlatformExt");
    EXPECT_FALSE(w.renderer->GetPlatformFromTile(a, *a.Get(3, 3)));
}

TEST(Renderer, PlacesTheSpawnPointByModelRowAndTheSpawnerUnderIt) {
    RendererWorld w;
    Engine::GameObject* spawn = w.Get("Room7/SpawnPoint");
    ASSERT_NE(spawn, nullptr);
    EXPECT_NEAR(spawn->transform.LocalPosition().x, 10.24f, 1e-4f);
    // The start tile is at 2,2 and its row is used as it stands: 2 * 5.12 = 10.24. Turned over
    // like the other tiles, it would land at 9 * 5.12 = 46.08.
    EXPECT_NEAR(spawn->transform.LocalPosition().y, 10.24f, 1e-4f);
    Engine::GameObject* spawner = w.Get(std::string("Room7/") + LevelTemplates::SPAWNER);
    ASSERT_NE(spawner, nullptr);
    // The spawner sits a third of a tile below the height of one tile: 5.12 - 1.7067 is about
    // 3.41.
    EXPECT_NEAR(spawner->transform.LocalPosition().y, 5.12f - 1.7066666f, 1e-4f);
    EXPECT_EQ(w.Get("Room9/SpawnPoint"), nullptr);
}

TEST(Renderer, RoomsIndexIsTheIdOnlyForRoomsOfTheDungeon) {
    auto d = TwoRooms();
    KS::Room stranger(11, 11);
    stranger.Id = 3;
    // The second room stands at position 1 but the answer is its Id, 9. A room that is not in the
    // dungeon gives -1 even though it has an Id.
    EXPECT_EQ(KorvanDungeonRenderer::RoomsIndex(*d, d->Rooms()[1].get()), 9);
    EXPECT_EQ(KorvanDungeonRenderer::RoomsIndex(*d, &stranger), -1);
    // For a direction of 7 the second argument comes back unchanged.
    EXPECT_EQ(TransitionForDirection(7, AnimTypeEnum::Final), AnimTypeEnum::Final);
}
} // namespace Pups::Testing
