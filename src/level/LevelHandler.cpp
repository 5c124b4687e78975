/*
 * Carries the player from room to room, or to another scene, behind a screen transition. A request
 * is resolved to a destination first and packed into a callback, which the transition controller
 * receives; the callback then switches the room objects and moves the player. Each switch ends in
 * a hook that adjusts the camera. For a generated dungeon the room list comes from the renderer's
 * children, and their order must match the dungeon's own room order, because one index is used for
 * both.
 */
#include "level/LevelHandler.h"

#include "dungeon/Dungeon.h"
#include "gameplay/Cameras.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "level/KorvanDungeonRenderer.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/picture/Camera.h"

namespace Pups {
namespace KS = KorvanSystem::KS;

void LevelHandler::Start() {
    if (Engine::Camera* camera = Engine::Camera::Main()) camera->BackgroundColor = CameraBackground;
    if (!Transitions.Get()) Transitions = Engine::FindObjectOfType<TransitionController>();
}

// The session interface is not itself a component, so the handle stores its component side and a
// cast leads back. A handle that is already set is not replaced by a search: if its component
// lacks the interface, the result is null.
ILevelSession* LevelHandler::FindSession() {
    if (Engine::Component* c = Session.Get()) return dynamic_cast<ILevelSession*>(c);
    ILevelSession* found = Engine::FindObjectOfType<ILevelSession>();
    Session = dynamic_cast<Engine::Component*>(found);
    return found;
}

// The active room goes off here, ahead of the transition, so SwitchRoom finds it inactive and does
// not report it as the old room. If it is also the start room, SwitchRoom turns it on again.
// Without a start room the name is empty and GotoRoom returns at once.
void LevelHandler::RestartLevel() {
    if (Engine::GameObject* active = ActiveRoom.Get()) active->SetActive(false);
    Engine::GameObject* start = StartRoom.Get();
    GotoRoom(start ? start->Name() : std::string(), AnimTypeEnum::Entry, DefaultPortalName);
}

void LevelHandler::GotoRoom(const std::string& RoomName, AnimTypeEnum Anim, const std::string& PortalName) {
    if (RoomName.empty()) return;
    ILevelSession* session = FindSession();
    std::function<void()> callback;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: "SCENE:Cave" loads the scene "Cave".
    if (RoomName.rfind(SCENE_PREFIX, 0) == 0) {
        const std::string sceneName = RoomName.substr(std::string_view(SCENE_PREFIX).size());
        // The callback runs later, so it holds a handle and looks the session up again. The state
        // has to be saved before the load is requested.
        Engine::Handle<Engine::Component> keep = Session;
        callback = [keep, sceneName] {
            if (auto* s = dynamic_cast<ILevelSession*>(keep.Get())) s->SaveStateForNextLoading();
            Engine::SceneManager::LoadScene(sceneName);
        };
    } else {
        Engine::GameObject* destination = nullptr;
        for (const auto& room : Rooms)
            if (Engine::GameObject* r = room.Get(); r && r->Name() == RoomName) {
                destination = r;
                break;
            }
        if (!destination) return;
        Engine::GameObject* portal = nullptr;
        for (Engine::GameObject* child : destination->Children())
            if (child->Name() == PortalName) {
                portal = child;
                break;
            }
        if (!portal) {
            Engine::Log::Error("Impossibile trovare il portale " + PortalName);
            return;
        }
        // Set as soon as the request is accepted, while the room objects still wait for the
        // callback; until then ActiveRoom names the destination, not the room on screen. An
        // unknown room or portal returns before this point and leaves it unchanged.
        ActiveRoom = destination;
        // A player that is in no room yet (the start of the level) waits
        // out of play at its arrival point instead of falling from where
        // it was made until the curtain covers the screen (without a curtain
        // nothing moves, so it is left as it is).
        if (LocalBunnyPlayer* player = session ? session->SessionPlayer() : nullptr;
            player && Transitions.Get() && !InRoom(*player)) {
            player->Object().SetActive(false);
            player->WarpTo(ArrivalPoint(*portal));
        }
        // Handles again, because the handler, room or portal may be gone by the time the callback
        // runs.
        Engine::Handle<LevelHandler> self = this;
        Engine::Handle<Engine::GameObject> dest = destination, port = portal;
        callback = [self, dest, port] {
            if (LevelHandler* me = self.Get()) me->SwitchRoom(dest, port);
        };
    }
    if (TransitionController* transitions = Transitions.Get()) {
        LocalBunnyPlayer* player = session ? session->SessionPlayer() : nullptr;
        transitions->StartTransition(player ? &player->Object() : nullptr, Anim, std::move(callback));
    }
}

// The parent check turns down a "Spawn" that is not a direct child of this portal.
Engine::Vector3 LevelHandler::ArrivalPoint(Engine::GameObject& portal) {
    Engine::GameObject* spawn = portal.FindChild("Spawn");
    return (spawn && spawn->Parent() == &portal ? spawn : &portal)->transform.Position();
}

// Climbs from the player's parent upwards. It relies on SwitchRoom making the player a child of
// its room. Inside the loop o is not null, so a room handle that has lost its object cannot match.
bool LevelHandler::InRoom(const LocalBunnyPlayer& player) const {
    for (const Engine::GameObject* o = player.Object().Parent(); o; o = o->Parent())
        for (const auto& room : Rooms)
            if (room.Get() == o) return true;
    return false;
}

// The player is switched off before its old room, then placed, re-parented and switched on once
// the destination is active, so it does not run in between. If the room or portal has gone,
// nothing is touched.
void LevelHandler::SwitchRoom(Engine::Handle<Engine::GameObject> destinationHandle,
                              Engine::Handle<Engine::GameObject> portalHandle) {
    Engine::GameObject* destination = destinationHandle.Get();
    Engine::GameObject* portal = portalHandle.Get();
    if (!destination || !portal) return;
    ILevelSession* session = FindSession();
    LocalBunnyPlayer* player = session ? session->SessionPlayer() : nullptr;
    if (player) player->Object().SetActive(false);

    // Turns off every other active room. Should several be active, oldRoom ends as the last one in
    // list order.
    Engine::GameObject* oldRoom = nullptr;
    for (const auto& room : Rooms)
        if (Engine::GameObject* r = room.Get(); r && r != destination && r->ActiveSelf()) {
            r->SetActive(false);
            oldRoom = r;
        }
    if (!destination->ActiveSelf()) destination->SetActive(true);

    const Engine::Vector3 arrival = ArrivalPoint(*portal);
    if (player) {
        player->WarpTo(arrival);
        player->Object().SetParent(destination);
        player->Object().SetActive(true);
        player->DisableJumpForABit();
    }
    // Comes after the player is placed, so the camera hook sees the final position. The portal
    // hears of the arrival last, when the player is active again and can be held; a portal with no
    // handler for the message is fine.
    OnChangeRoom(oldRoom, destination);
    if (player)
        portal->SendMessage("OnPlayerWarpTo", &player->Object(), Engine::SendMessageOptions::DontRequireReceiver);
}

void LevelHandler::OnChangeRoom(Engine::GameObject* oldRoom, Engine::GameObject* destRoom) {
    // Hand-made levels keep the camera where the scene put it; the
    // dungeon's handler sets the room's bounds.
    (void)oldRoom;
    (void)destRoom;
    if (FollowCamera* camera = FollowCamera::Main()) camera->Immediate();
}

const Engine::MessageTable& KorvanLevelHandler::Messages() {
    static const auto table = Engine::MessageTable::Of<KorvanLevelHandler>({
        {"OnKSDungeonReady", &KorvanLevelHandler::OnKSDungeonReady},
    });
    return table;
}

// The rooms and StartRoom must be in place before StartGame, because starting the run restarts the
// level, which reads StartRoom. The first child of the renderer is the start room.
void KorvanLevelHandler::OnKSDungeonReady(const KS::Dungeon* dungeon) {
    (void)dungeon;
    if (KorvanDungeonRenderer* renderer = DungeonRenderer.Get()) {
        Rooms.clear();
        for (Engine::GameObject* child : renderer->Object().Children()) Rooms.emplace_back(child);
        StartRoom = Rooms.empty() ? Engine::Handle<Engine::GameObject>{} : Rooms.front();
    }
    if (ILevelSession* session = FindSession())
        session->StartGame();
    else
        Engine::Log::Error("OnKSDungeonReady: no game session in the scene");
}

void KorvanLevelHandler::OnChangeRoom(Engine::GameObject* oldRoom, Engine::GameObject* destRoom) {
    if (oldRoom) Object().SendMessage("OnRoomDisable", oldRoom, Engine::SendMessageOptions::RequireReceiver);
    // The position in Rooms doubles as the index into the dungeon's rooms; a position beyond the
    // dungeon's list leaves the camera as it was.
    std::size_t index = 0;
    while (index < Rooms.size() && Rooms[index].Get() != destRoom) ++index;
    Object().SendMessage("OnRoomEnable", destRoom, Engine::SendMessageOptions::RequireReceiver);
    FollowCamera* camera = FollowCamera::Main();
    KorvanDungeonRenderer* renderer = DungeonRenderer.Get();
    const KS::Dungeon* dungeon = renderer ? renderer->RendererdDungeon() : nullptr;
    if (!camera || !dungeon || index >= dungeon->Rooms().size()) return;
    const KS::Room& room = *dungeon->Rooms()[index];
    // A room 30 by 18 tiles gets bounds that start at tile 2, 27 tiles wide and 16 high.
    camera->Bounds.x = 2 * KorvanDungeonRenderer::TILE_SIZE;
    camera->Bounds.width = static_cast<float>(room.Width - 3) * KorvanDungeonRenderer::TILE_SIZE;
    camera->Bounds.height = static_cast<float>(room.Height - 2) * KorvanDungeonRenderer::TILE_SIZE;
    // Tiles stand on their centres: row Y at height (Height - Y) tiles, column X at X tiles.
    const float tile = KorvanDungeonRenderer::TILE_SIZE;
    // Column 0 is centred on x = 0, so the area begins half a tile to its left. The last row,
    // Height - 1, is centred one tile up, so the bottom edge is at half a tile.
    camera->RoomArea = {-tile / 2, tile / 2, static_cast<float>(room.Width) * tile,
                        static_cast<float>(room.Height) * tile};
    camera->Immediate();
}
} // namespace Pups
