/*
 * Builds the dungeon's objects in code. RegisterLevelContent files a builder under each template
 * name, and DungeonTileset gives the renderer names from the same set sorted by role; the two
 * lists must agree letter for letter, since the names are their only tie. A builder takes a root
 * object and adds renderers, colliders and behaviours to it, largely through shared helpers such
 * as Show, Box and DoorBase. Pictures come from LevelArt::Get, and the animator controllers are
 * function statics, built on first use and then shared. Platforms are sized in two steps: OneWay
 * adds boxes of a provisional size, then PlatformSizer fits them, and does so again at Start.
 */
#include "level/content/LevelContent.h"

#include "gameplay/Cameras.h"
#include "gameplay/Platforms.h"
#include "level/GameTile.h"
#include "level/KorvanDungeonRenderer.h"
#include "level/KorvanRoomBackdrop.h"
#include "level/LevelPieces.h"
#include "level/content/LevelArt.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Templates.h"
#include "platform/physics/Collider.h"
#include "platform/picture/SpriteRenderer.h"

namespace Pups {
namespace {
// The numbers worked out below take a cell as 5.12 units, the size LevelArt.h gives. A tile's
// origin is the centre of its cell, so the cell spans -2.56 to 2.56 on both axes.
constexpr float CELL = KorvanDungeonRenderer::TILE_SIZE;
// How far a side doorway's passage reaches past its cell into the room.
constexpr float SIDE_DOOR_REACH = 0.5f;
// Sorting orders of the dungeon: background behind everything,
// the actors (gameplay's 19 and up) in front of doors and planks.
constexpr int ORDER_FAR = -30;
constexpr int ORDER_NEAR = -20;
constexpr int ORDER_DECOR = -5;
constexpr int ORDER_TILE = 1;
constexpr int ORDER_DOOR = 2;
constexpr int ORDER_PLATFORM = 3;
constexpr int ORDER_EXIT = 4;
// Walls, floors and ceilings are the room's front face: an actor passing
// a hole's edge goes behind the bricks, whatever order an actor draws at.
constexpr int LAYER_MASONRY = 1;
// Measured downward: PlatformSizer::Apply puts the solid's top at the object's y = 0, so a plank
// fills 0 to -0.8 and actors stand at the origin's height.
constexpr float PLANK_THICKNESS = 0.8f;
// The pass-through volume under a platform reaches just below its top
// and deep enough to hold a whole puppy.
constexpr float PASS_DEPTH = 4.4f;

// Returns the renderer so that the caller can go on setting it, as SolidTile does with the layer
// and Plank with the flip. The sprite may be null: LongPlatform makes its joints that way.
Engine::SpriteRenderer* Show(Engine::GameObject& o, const Engine::SpritePtr& sprite, int order) {
    auto* r = o.AddComponent<Engine::SpriteRenderer>();
    r->Sprite = sprite;
    r->SortingOrder = order;
    return r;
}

// The centre is an offset from the object's own origin. Calling this twice on one object gives it
// two boxes, which OneWay relies on for its solid and its trigger.
Engine::BoxCollider* Box(Engine::GameObject& o, Engine::Vector3 size, Engine::Vector3 centre, bool trigger) {
    auto* box = o.AddComponent<Engine::BoxCollider>();
    box->SetSize(size);
    box->SetCenter(centre);
    box->SetTrigger(trigger);
    return box;
}

// The box fills the whole cell, so neighbouring tiles meet without a gap. The sorting layer
// outranks the sorting order, which is why a tile at order 1 still covers actors drawn at 19 and
// up.
void SolidTile(Engine::GameObject& root, const Engine::SpritePtr& sprite) {
    Show(root, sprite, ORDER_TILE)->SortingLayer = LAYER_MASONRY;
    Box(root, {CELL, CELL, 1}, {}, false);
    auto* tile = root.AddComponent<GameTile>();
    tile->TileSprite = sprite;
    tile->TileLayer = ORDER_TILE;
    tile->AutoColliderSize = true;
}

// Does what the door builders share and leaves IsOpen, the passage trigger and the arrival point
// to them. Both sprite fields get the same picture, so the doorway looks alike whichever one is
// shown.
DoorGameTile* DoorBase(Engine::GameObject& root, const Engine::SpritePtr& sprite) {
    Show(root, sprite, ORDER_DOOR);
    auto* door = root.AddComponent<DoorGameTile>();
    door->TileSprite = sprite;
    door->OpenedTileSprite = sprite;
    door->TileLayer = ORDER_DOOR;
    return door;
}

// The point is an empty child named Spawn, placed relative to the door's centre, so it follows the
// door wherever the tile is put.
void Arrival(Engine::GameObject& root, Engine::Vector3 at) {
    root.CreateChild("Spawn")->transform.SetLocalPosition(at);
}

/// A doorway in a side wall: walking into it passes. The opening is
/// this cell and the one above it.
void SideDoor(Engine::GameObject& root, bool leftWall) {
    const auto& art = LevelArt::Get();
    DoorGameTile* door = DoorBase(root, leftWall ? art.SideDoorLeft : art.SideDoorRight);
    door->IsOpen = true;
    // Reaching a little into the room: a puppy that slid down the wall
    // above the doorway stands with its side on the wall's face, and
    // it has to pass too, not hang there.
    const float inward = leftWall ? 1.0f : -1.0f;
    // The box is widened by 0.5 and shifted by half of that, so only its inner edge moves. For a
    // left wall it spans x from -2.56 to 3.06: flush with the cell outside, 0.5 into the room
    // inside. Raised by half a cell, it spans y from -2.56 to 7.68, which is this cell and the one
    // above.
    door->ChangeRoomCollider =
        Box(root, {CELL + SIDE_DOOR_REACH, 2 * CELL, 1}, {inward * SIDE_DOOR_REACH / 2, CELL / 2, 0}, true);
    // 1.3 cells is 6.66 units into the room, well past the trigger's inner edge at 3.06, so the
    // arrival point is not inside the doorway's own trigger.
    Arrival(root, {inward * 1.3f * CELL, 0.6f, 0});
}

/// A trapdoor in the floor: stand on it and push down.
void FloorDoor(Engine::GameObject& root) {
    DoorGameTile* door = DoorBase(root, LevelArt::Get().FloorHatch);
    door->IsOpen = true;
    door->RequiredDirection = {0, -1};
    // The hatch is solid so that a puppy can stand on it. Its box sits on a child, which leaves
    // the root with the passage trigger alone.
    door->MainCollider = Box(*root.CreateChild("Hatch"), {CELL, CELL, 1}, {}, false);
    // Spans y from 2.31 to 4.81. The hatch's top is at 2.56, so the trigger starts a little inside
    // the hatch and surely touches whoever stands on it. At 0.8 of a cell wide it leaves out the
    // hatch's edges.
    door->ChangeRoomCollider = Box(root, {CELL * 0.8f, 2.5f, 1}, {0, CELL / 2 + 1.0f, 0}, true);
    Arrival(root, {0, CELL / 2 + 2.3f, 0});
}

/// A hole in the ceiling: jump into it.
void CeilingDoor(Engine::GameObject& root) {
    DoorGameTile* door = DoorBase(root, LevelArt::Get().CeilingHole);
    door->IsOpen = true;
    // Spans y from -2.06 to 3.06 while the hole's lower rim is at -2.56, so an actor has to rise
    // half a unit into the hole before it touches the trigger.
    door->ChangeRoomCollider = Box(root, {CELL * 0.8f, CELL, 1}, {0, 0.5f, 0}, true);
    // 6.12 units below the centre, which is 3.56 below the rim and clear of the trigger.
    Arrival(root, {0, -CELL - 1.0f, 0});
}

// One controller serves all exit doors. Its two states swap the picture and switch the blocker on
// or off together, so the way is barred exactly while the locked door is the one shown.
std::shared_ptr<Engine::AnimatorController> ExitDoorController() {
    static std::shared_ptr<Engine::AnimatorController> controller = [] {
        const auto& art = LevelArt::Get();
        auto c = std::make_shared<Engine::AnimatorController>();
        c->AddBool("Aperta");
        Engine::AnimationClip closed = Engine::AnimationClip::FromFrames("Closed", {art.ExitDoorLocked}, 1);
        // The track finds its target by name: ExitDoor must give the animated object a child
        // called Blocker, or the door would open in the picture and stay solid.
        closed.AddTrack(Engine::AnimatedProperty::Active, {{0, 1}}, true, "Blocker");
        Engine::AnimationClip open = Engine::AnimationClip::FromFrames("Open", {art.ExitDoorOpen}, 1, false);
        open.AddTrack(Engine::AnimatedProperty::Active, {{0, 0}}, true, "Blocker");
        c->AddState("Closed", std::move(closed));
        c->AddState("Open", std::move(open));
        // There is no transition back, so clearing Aperta later does not lock the door again.
        c->AddTransition("Closed", "Open").When("Aperta");
        return c;
    }();
    return controller;
}

/// The way out of the dungeon: daylight behind a key-locked door.
void ExitDoor(Engine::GameObject& root, bool leftWall) {
    const auto& art = LevelArt::Get();
    // Unlike the other door builders, this one sets neither IsOpen nor ChangeRoomCollider. The
    // lock and the way out are separate children, layered over the daylight picture.
    DoorBase(root, art.ExitDaylight);
    const float outward = leftWall ? -1.0f : 1.0f;

    Engine::GameObject* locked = root.CreateChild("PortaFinale");
    Show(*locked, art.ExitDoorLocked, ORDER_EXIT);
    auto* animator = locked->AddComponent<Engine::Animator>();
    animator->SetController(ExitDoorController());
    auto* porta = locked->AddComponent<PortaFinale>();
    porta->Animator = animator;
    // Wider than the blocker on purpose: the trigger reaches 3.07 units from the centre and the
    // blocker's face is at 1.02, so a puppy stopped by the door is already inside the trigger.
    Box(*locked, {CELL * 1.2f, 2 * CELL, 1}, {0, CELL / 2, 0}, true);
    Engine::GameObject* blocker = locked->CreateChild("Blocker");
    Box(*blocker, {CELL * 0.4f, 2 * CELL, 1}, {0, CELL / 2, 0}, false);

    Engine::GameObject* outside = root.CreateChild("PortaFinaleEsterno");
    outside->transform.SetLocalPosition({outward * 0.35f * CELL, 0, 0});
    outside->AddComponent<PortaFinaleEsterno>();
    // Covers 0.2 to 0.5 of a cell on the outward side. The blocker ends at 0.2, so this trigger
    // begins right behind it and is reached by passing the door. Widening the blocker or moving
    // this box would break that fit.
    Box(*outside, {CELL * 0.3f, CELL * 0.8f, 1}, {0, 0, 0}, true);
}

/// The plank's solid top and the volume that lets actors through from below.
void OneWay(Engine::GameObject& root, int cells, float leftEdge) {
    // The sizes given here are provisional; Apply below replaces both size and centre.
    auto* solid = Box(root, {CELL, PLANK_THICKNESS, 1}, {}, false);
    auto* pass = Box(root, {CELL, PASS_DEPTH, 1}, {}, true);
    auto* effector = root.AddComponent<PlatformEffector3D>();
    effector->PlatformCollider = solid;
    effector->TriggerCollider = pass;
    auto* sizer = root.AddComponent<PlatformSizer>();
    sizer->Cells = cells;
    sizer->LeftEdge = leftEdge;
    // Has to come last: Apply reaches the boxes through the effector and reads Cells and LeftEdge
    // from the sizer, so all of them must be set by now.
    sizer->Apply();
}

enum class Anchor { Air, LeftWall, RightWall };

/// A plank of 1 to 3 cells, centred as the renderer places it.
void Plank(Engine::GameObject& root, int cells, Anchor anchor) {
    const auto& art = LevelArt::Get();
    // The integer division is deliberate. One cell gives -2.56, two and three cells both give
    // -7.68: an odd plank is centred on the origin's cell, and a two-cell plank covers that cell
    // and the one to its left.
    const float leftEdge = -(static_cast<float>(cells / 2) + 0.5f) * CELL;
    Engine::GameObject* plank = root.CreateChild("Plank");
    plank->transform.SetLocalPosition({leftEdge + static_cast<float>(cells) * CELL / 2, 0, 0});
    // Planks is indexed from zero by length, so cells must be 1 to 3; nothing here checks it.
    Show(*plank, art.Planks[static_cast<std::size_t>(cells - 1)], ORDER_PLATFORM);
    if (anchor != Anchor::Air) {
        Engine::GameObject* bracket = root.CreateChild("Bracket");
        const bool left = anchor == Anchor::LeftWall;
        // The bracket goes to the end that touches the wall. For two cells on a right wall that is
        // -7.68 + 10.24 = 2.56, the right edge of the origin's cell. The picture is painted for a
        // left wall and mirrored for a right one.
        bracket->transform.SetLocalPosition({left ? leftEdge : leftEdge + static_cast<float>(cells) * CELL, 0, 0});
        Show(*bracket, art.PlankBracket, ORDER_PLATFORM)->FlipX = !left;
    }
    OneWay(root, cells, leftEdge);
}

void PlankPiece(Engine::GameObject& root, const Engine::SpritePtr& sprite) {
    Show(*root.CreateChild("Plank"), sprite, ORDER_PLATFORM);
}

/// A long platform: MultiPlatform lays the pieces out once it knows its length.
void LongPlatform(Engine::GameObject& root) {
    const auto& art = LevelArt::Get();
    Engine::GameObject* start = root.CreateChild("Start");
    // The joint comes first: MultiPlatform shows the wall joint on a
    // piece's first sprite renderer.
    Show(*start->CreateChild("Joint"), nullptr, ORDER_PLATFORM + 1);
    Show(*start->CreateChild("Plank"), art.PlankStart, ORDER_PLATFORM);
    Engine::GameObject* end = root.CreateChild("End");
    Show(*end->CreateChild("Joint"), nullptr, ORDER_PLATFORM + 1);
    Show(*end->CreateChild("Plank"), art.PlankEnd, ORDER_PLATFORM);
    auto* multi = root.AddComponent<MultiPlatform>();
    multi->StartPiece = start;
    multi->EndPiece = end;
    multi->InternalPrefabs = {Engine::Prefab{"PlatformPiece1"}, Engine::Prefab{"PlatformPiece2"}};
    multi->WallSprite = art.PlankBracket;
    // The 4 does not last: MultiPlatform is already on the object, so Apply takes the length from
    // it instead. Adding it after this call would size the boxes for four cells until Start. The
    // left edge stays at the origin's cell and the platform grows to the right.
    OneWay(root, 4, -CELL / 2);
}

void Spawner(Engine::GameObject& root) {
    // The object stands a third of a cell below the floor's top; the rune lies on it.
    Engine::GameObject* rune = root.CreateChild("Rune");
    // Comes to 7.68 - 3.41 = 4.27 units above the object, where 1.7066666 is a third of a cell.
    rune->transform.SetLocalPosition({0, 1.5f * CELL - (CELL - 1.7066666f), 0});
    // Order 5, in front of tiles, doors, planks and exits but still behind the actors.
    Show(*rune, LevelArt::Get().SpawnRune, ORDER_DECOR + 10);
}

std::shared_ptr<Engine::AnimatorController> ArrivalController() {
    static std::shared_ptr<Engine::AnimatorController> controller = [] {
        auto c = std::make_shared<Engine::AnimatorController>();
        c->AddTrigger("Attivato");
        // Idle has no tracks and so restores nothing. Rise therefore has to end with its scale
        // back at 1, or the log would stay stretched afterwards.
        Engine::AnimationClip idle;
        idle.Name = "Idle";
        idle.Length = 1;
        Engine::AnimationClip rise;
        rise.Name = "Rise";
        rise.Length = 0.8f;
        rise.Loop = false;
        // The log gives a little shake while the puppy climbs out.
        rise.AddTrack(Engine::AnimatedProperty::ScaleX, {{0, 1}, {0.2f, 1.12f}, {0.4f, 0.94f}, {0.8f, 1}}, false,
                      "Picture");
        // Fires at the clip's full length, 0.8 seconds, when the shake is over. Keep this time and
        // Length equal when changing either.
        rise.AddEvent(0.8f, "FinishAnimation");
        c->AddState("Idle", std::move(idle));
        c->AddState("Rise", std::move(rise));
        c->AddTransition("Idle", "Rise").When("Attivato");
        c->AddTransition("Rise", "Idle").AtExit();
        return c;
    }();
    return controller;
}

/// A log standing in its floor hole, its top half a cell over the floor.
void LogBody(Engine::GameObject& root) {
    Engine::GameObject* picture = root.CreateChild("Picture");
    picture->transform.SetLocalPosition({0, -CELL / 2, 0});
    Show(*picture, LevelArt::Get().Log, ORDER_PLATFORM);
    // Spans y from -2.56 to 5.12: the whole floor cell and half a cell above it. The box is on its
    // own child, so the shake of Picture does not change the collider.
    Box(*root.CreateChild("Body"), {CELL * 0.85f, 1.5f * CELL, 1}, {0, CELL / 4, 0}, false);
}

void ArrivalLog(Engine::GameObject& root) {
    LogBody(root);
    Engine::GameObject* anchor = root.CreateChild("Anchor");
    // 2.1 units above the log's top, which is at 5.12.
    anchor->transform.SetLocalPosition({0, CELL + 2.1f, 0});
    auto* animator = root.AddComponent<Engine::Animator>();
    animator->SetController(ArrivalController());
    auto* log = root.AddComponent<TroncoTeletrasportoUscita>();
    log->Animator = animator;
    log->AnimAnchor = anchor;
}

void ReturnLog(Engine::GameObject& root) {
    LogBody(root);
    Engine::GameObject* top = root.CreateChild("Top");
    top->transform.SetLocalPosition({0, CELL + 0.8f, 0});
    // The trigger is 1.6 tall around y = 5.92, so its lower edge rests exactly on the log's top at
    // 5.12. It is narrower than the log, 3.07 against 4.35 units, so standing on the very rim may
    // miss it.
    Box(*top, {CELL * 0.6f, 1.6f, 1}, {}, true);
    top->AddComponent<TroncoTeletrasportoEntrata>();
}

std::shared_ptr<Engine::AnimatorController> TorchController() {
    static std::shared_ptr<Engine::AnimatorController> controller = [] {
        const auto& frames = LevelArt::Get().TorchFrames;
        // An uneven order of the shapes: a flame that repeats in a cycle
        // reads as a machine, not a fire.
        std::vector<Engine::SpritePtr> order;
        // With four frames each shape comes up three times in the twelve steps, and no shape
        // follows itself, even where the end meets the start. The modulo keeps the indices valid
        // for a shorter list, but an empty one would divide by zero.
        for (std::size_t i : {0u, 1u, 3u, 1u, 2u, 0u, 3u, 2u, 1u, 0u, 2u, 3u})
            order.push_back(frames[i % frames.size()]);
        auto c = std::make_shared<Engine::AnimatorController>();
        c->AddState("Flicker", Engine::AnimationClip::FromFrames("Flicker", order, 9));
        return c;
    }();
    return controller;
}

void Background(Engine::GameObject& root) {
    const auto& art = LevelArt::Get();
    // The first look is used for the whole build, and the renderers and torches are collected in
    // RoomBackdrop. Both its Wall and its Pillar are dereferenced for their sizes, so an open hall
    // without pillars must not stand first in Backdrops.
    const LevelArt::Sprites::Backdrop& first = art.Backdrops.front();
    auto* backdrop = root.AddComponent<RoomBackdrop>();
    Engine::GameObject* far = root.CreateChild("Far");
    far->AddComponent<ParallaxEffect>()->ParallaxLayer = 24; // follows the camera by 0.84
    const float w = first.Wall->WorldWidth(), h = first.Wall->WorldHeight();
    for (int col = 0; col < 6; ++col)
        for (int row = 0; row < 15; ++row) {
            Engine::GameObject* piece = far->CreateChild("Wall");
            // Columns start at x = -40 and step by the picture's width, so the pieces join without
            // seams. Depth falls from 1 for walls to 0.5 for pillars and 0.4 for torches.
            piece->transform.SetLocalPosition(
                {-40 + static_cast<float>(col) * w, -30 + static_cast<float>(row + 1) * h, 1});
            backdrop->Walls.emplace_back(Show(*piece, first.Wall, ORDER_FAR));
        }
    Engine::GameObject* near = root.CreateChild("Near");
    near->AddComponent<ParallaxEffect>()->ParallaxLayer = 14; // by 0.49
    const float ph = first.Pillar->WorldHeight();
    // Torches flicker at slightly different paces, so no two keep time.
    constexpr float PACES[] = {1.0f, 0.83f, 1.17f, 0.91f, 1.08f};
    int torchCount = 0;
    for (int col = 0; col < 7; ++col) {
        const float x = -24 + static_cast<float>(col) * 27;
        for (int row = 0; row < 15; ++row) {
            Engine::GameObject* piece = near->CreateChild("Pillar");
            piece->transform.SetLocalPosition({x, -30 + static_cast<float>(row + 1) * ph, 0.5f});
            backdrop->Pillars.emplace_back(Show(*piece, first.Pillar, ORDER_NEAR));
        }
        for (int row = 0; row < 10; ++row) {
            Engine::GameObject* torch = near->CreateChild("Torch");
            torch->transform.SetLocalPosition({x + 2.2f, 21 + static_cast<float>(row) * 23, 0.4f});
            Show(*torch, art.TorchFrames.front(), ORDER_NEAR + 1);
            auto* animator = torch->AddComponent<Engine::Animator>();
            animator->SetController(TorchController());
            // The counter runs through the five paces, so torches next to each other in a column
            // differ: rows 0 to 4 get 1.0, 0.83, 1.17, 0.91 and 1.08, and row 5 starts over.
            animator->Speed = PACES[torchCount++ % std::size(PACES)];
            backdrop->Torches.emplace_back(torch);
        }
    }
}
} // namespace

// Sets absolute sizes and centres, so running it again gives the same result for the same length.
// Without an effector it stops after updating Cells, and a collider that is null or not a box is
// skipped.
void PlatformSizer::Apply() {
    if (auto* multi = GetComponent<MultiPlatform>()) Cells = multi->Lenght;
    auto* effector = GetComponent<PlatformEffector3D>();
    if (!effector) return;
    const float width = static_cast<float>(Cells) * CELL;
    // LeftEdge stays put and the length extends to the right. Two cells from -7.68 are 10.24 wide,
    // with the centre at -2.56.
    const float centre = LeftEdge + width / 2;
    if (auto* solid = dynamic_cast<Engine::BoxCollider*>(effector->PlatformCollider)) {
        solid->SetSize({width, PLANK_THICKNESS, 1});
        solid->SetCenter({centre, -PLANK_THICKNESS / 2, 0});
    }
    if (auto* pass = dynamic_cast<Engine::BoxCollider*>(effector->TriggerCollider)) {
        pass->SetSize({width, PASS_DEPTH, 1});
        // Spans y from -0.05 to -4.45. The small gap keeps an actor standing on top, with its feet
        // at 0, out of the pass-through volume.
        pass->SetCenter({centre, -PASS_DEPTH / 2 - 0.05f, 0});
    }
}

// OneWay already applied the sizes while the object was being built, when a long platform may not
// have known its length yet.
void PlatformSizer::Start() { Apply(); }

TilesetStruct DungeonTileset() {
    TilesetStruct t;
    t.VoidTilePrefab = {LevelTemplates::VOID_TILE};
    t.TileTerreno = {"TileTerreno"};
    t.TilePareteSinistra = {"TilePareteSinistra"};
    t.TilePareteDestra = {"TilePareteDestra"};
    t.TileAngoloSinistroAlto = {"TileAngoloSinistroAlto"};
    t.TileAngoloDestroAlto = {"TileAngoloDestroAlto"};
    t.TileAngoloSinistroBasso = {"TileAngoloSinistroBasso"};
    t.TileAngoloDestroBasso = {"TileAngoloDestroBasso"};
    t.TileSoffitto = {"TileSoffitto"};
    // The position in the list tells the entries apart: floor, ceiling, left wall, right wall, and
    // the same order for the final doors.
    t.Doors = {{"DoorTerreno"}, {"DoorSoffitto"}, {"DoorPareteSinistra"}, {"DoorPareteDestra"}};
    t.FinalDoors = {
        {"FinalDoorTerreno"}, {"FinalDoorSoffitto"}, {"FinalDoorPareteSinistra"}, {"FinalDoorPareteDestra"}};
    // The names count from 1 and the arrays from 0, so PlatformAir3 lands at index 2. The loop in
    // RegisterLevelContent has to cover the same lengths.
    for (int w = 1; w <= 3; ++w) {
        const auto i = static_cast<std::size_t>(w - 1);
        t.Platforms.AirPlatforms[i] = {"PlatformAir" + std::to_string(w)};
        t.Platforms.WallPlatformsSx[i] = {"PlatformWallSx" + std::to_string(w)};
        t.Platforms.WallPlatformsDx[i] = {"PlatformWallDx" + std::to_string(w)};
    }
    t.Platforms.ExtPlatforms = {"PlatformExt"};
    return t;
}

void RegisterLevelContent() {
    using Engine::Templates;
    // The lambdas below outlive this function. They may capture art by reference because it names
    // the sprite set that Get keeps; a local copy would leave them dangling.
    const auto& art = LevelArt::Get();
    Templates::Register("TileTerreno", [&art](Engine::GameObject& r) { SolidTile(r, art.Floor); });
    Templates::Register("TileSoffitto", [&art](Engine::GameObject& r) { SolidTile(r, art.Ceiling); });
    Templates::Register("TilePareteSinistra", [&art](Engine::GameObject& r) { SolidTile(r, art.LeftWall); });
    Templates::Register("TilePareteDestra", [&art](Engine::GameObject& r) { SolidTile(r, art.RightWall); });
    // The corner kinds are named as in the template picture, which the
    // scene shows upside down: a "bottom" corner stands at the top.
    Templates::Register("TileAngoloSinistroBasso",
                        [&art](Engine::GameObject& r) { SolidTile(r, art.CornerUpperLeft); });
    Templates::Register("TileAngoloDestroBasso", [&art](Engine::GameObject& r) { SolidTile(r, art.CornerUpperRight); });
    Templates::Register("TileAngoloSinistroAlto", [&art](Engine::GameObject& r) { SolidTile(r, art.CornerLowerLeft); });
    Templates::Register("TileAngoloDestroAlto", [&art](Engine::GameObject& r) { SolidTile(r, art.CornerLowerRight); });
    // A bare GameTile with no picture and no collider, so the cell is neither seen nor felt. The
    // invisible wall below adds the collider but still no renderer.
    Templates::Register(LevelTemplates::VOID_TILE, [](Engine::GameObject& r) { r.AddComponent<GameTile>(); });
    Templates::Register(LevelTemplates::INVISIBLE_WALL, [](Engine::GameObject& r) {
        Box(r, {CELL, CELL, 1}, {}, false);
        r.AddComponent<GameTile>()->AutoColliderSize = true;
    });

    Templates::Register("DoorPareteSinistra", [](Engine::GameObject& r) { SideDoor(r, true); });
    Templates::Register("DoorPareteDestra", [](Engine::GameObject& r) { SideDoor(r, false); });
    Templates::Register("DoorTerreno", FloorDoor);
    Templates::Register("DoorSoffitto", CeilingDoor);
    Templates::Register("FinalDoorPareteSinistra", [](Engine::GameObject& r) { ExitDoor(r, true); });
    Templates::Register("FinalDoorPareteDestra", [](Engine::GameObject& r) { ExitDoor(r, false); });
    // Exits open in side walls; the floor and ceiling forms exist so any layout has one.
    Templates::Register("FinalDoorTerreno", [](Engine::GameObject& r) { ExitDoor(r, true); });
    // Both of these build the left-wall form, so their outside trigger lies to the left.
    Templates::Register("FinalDoorSoffitto", [](Engine::GameObject& r) { ExitDoor(r, true); });

    // The lambdas take w by value, since the loop variable is gone by the time a plank is built.
    for (int w = 1; w <= 3; ++w) {
        Templates::Register("PlatformAir" + std::to_string(w),
                            [w](Engine::GameObject& r) { Plank(r, w, Anchor::Air); });
        Templates::Register("PlatformWallSx" + std::to_string(w),
                            [w](Engine::GameObject& r) { Plank(r, w, Anchor::LeftWall); });
        Templates::Register("PlatformWallDx" + std::to_string(w),
                            [w](Engine::GameObject& r) { Plank(r, w, Anchor::RightWall); });
    }
    Templates::Register("PlatformExt", LongPlatform);
    // These two names are the ones LongPlatform lists in InternalPrefabs. The pieces are pictures
    // alone; the single pair of boxes from OneWay carries the whole length.
    Templates::Register("PlatformPiece1", [&art](Engine::GameObject& r) { PlankPiece(r, art.Plank); });
    Templates::Register("PlatformPiece2", [&art](Engine::GameObject& r) { PlankPiece(r, art.PlankDouble); });

    Templates::Register(LevelTemplates::SPAWNER, Spawner);
    Templates::Register(LevelTemplates::ARRIVAL_LOG, ArrivalLog);
    Templates::Register(LevelTemplates::RETURN_LOG, ReturnLog);
    Templates::Register(LevelTemplates::BACKGROUND, Background);
}
} // namespace Pups
