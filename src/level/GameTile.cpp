/*
 * Places room tiles in the scene and lets door tiles send the player to another room. A tile is
 * set up in full at start, then each update reapplies its sprite, position and collider size from
 * its public fields, so changing a field is enough to move or restyle it. Doors add collider
 * switching driven by IsOpen, and two trigger handlers that split the work: one serves doors
 * without a required direction, the other those with one. Both end in the same room change.
 */
#include "level/GameTile.h"

#include "gameplay/BixInputSystem.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "level/LevelHandler.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/picture/SpriteRenderer.h"

namespace Pups {
// Tile sprites are painted at their cell's size, so showing one needs no
// scaling (a scaled object would scale its collider a second time).

Engine::SpriteRenderer* GameTile::Renderer() {
    // A handle that is already set is used without a lookup, and a failed lookup is not repeated.
    if (!rendererLooked && !spriteRenderer) {
        spriteRenderer = GetComponent<Engine::SpriteRenderer>();
        rendererLooked = true;
    }
    return spriteRenderer.Get();
}

Engine::BoxCollider* GameTile::Box() {
    if (!boxLooked) {
        box = GetComponent<Engine::BoxCollider>();
        boxLooked = true;
    }
    return box.Get();
}

Engine::Vector3 GameTile::MapPosition() const {
    // The offset is in tiles, not world units: with a tile size of 5.12, MapX = 3 and an offset of
    // 0.5 give x = 17.92.
    return {MapTileSize.x * (MapXOffset + static_cast<float>(MapX)),
            MapTileSize.y * (MapYOffset + static_cast<float>(MapY)), 0};
}

void GameTile::SyncTile() {
    if (Engine::SpriteRenderer* r = Renderer()) {
        r->Sprite = GetSpriteToShow();
        r->SortingOrder = TileLayer;
    }
    GetTransform().SetPosition(MapPosition());
    if (AutoColliderSize)
        if (Engine::BoxCollider* collider = Box())
            collider->SetSize({TileSizeX * static_cast<float>(SizeX), TileSizeY * static_cast<float>(SizeY), 1});
}

void GameTile::Follow() {
    if (Engine::SpriteRenderer* r = Renderer()) {
        Engine::SpritePtr shown = GetSpriteToShow();
        // The sprite is written only when it differs, so an unchanged tile costs a comparison per
        // frame.
        if (r->Sprite != shown) r->Sprite = std::move(shown);
    }
    GetTransform().SetLocalPosition(MapPosition());
    if (AutoColliderSize)
        if (Engine::BoxCollider* collider = Box()) {
            const Engine::Vector3 size{TileSizeX * static_cast<float>(SizeX), TileSizeY * static_cast<float>(SizeY), 1};
            // Depth is left out of the comparison because the size set here has a constant depth
            // of 1.
            if (collider->Size().x != size.x || collider->Size().y != size.y) collider->SetSize(size);
        }
}

void GameTile::Start() { SyncTile(); }

void GameTile::Update() { Follow(); }

bool DoorGameTile::IsPushedBy(Engine::Vector2 m) const {
    // Only the sign of RequiredDirection counts, and one matching axis is enough: a door requiring
    // (1, -1) is pushed by (0.5, 0). The threshold itself does not count as a push.
    return (RequiredDirection.x < 0 && m.x < -PUSH_THRESHOLD) || (RequiredDirection.x > 0 && m.x > PUSH_THRESHOLD) ||
           (RequiredDirection.y < 0 && m.y < -PUSH_THRESHOLD) || (RequiredDirection.y > 0 && m.y > PUSH_THRESHOLD);
}

void DoorGameTile::Update() {
    Follow();
    // Doors with a required direction keep their main collider as it is, open or not.
    if (!RequireDirection() && MainCollider) MainCollider->SetEnabled(!IsOpen);
    if (ChangeRoomCollider) ChangeRoomCollider->SetEnabled(IsOpen);
    if (Engine::GameObject* step = Pedana.Get()) step->SetActive(!IsOpen);
}

void DoorGameTile::LateUpdate() {
    if (disabledTimer > 0) disabledTimer -= Engine::Time::DeltaTime();
}

void DoorGameTile::Pass() {
    // Listeners up the hierarchy are told before the room change is requested, and having none is
    // not an error.
    Object().SendMessageUpwards("OnDoorEntered", &Object(), Engine::SendMessageOptions::DontRequireReceiver);
    if (LevelHandler* handler = Engine::FindObjectOfType<LevelHandler>())
        handler->GotoRoom(NextRoom, TransitionAnim, PortalName);
}

void DoorGameTile::OnTriggerEnter(Engine::Collider& other) {
    if (NextRoom.empty() || RequireDirection()) return;
    if (!other.Object().CompareTag("Player") || !other.Object().GetComponent<LocalBunnyPlayer>()) return;
    Pass();
}

void DoorGameTile::OnTriggerStay(Engine::Collider& other) {
    // This handler runs repeatedly while the player stays in the trigger, so the timer is checked
    // first.
    if (disabledTimer > 0 || NextRoom.empty() || !RequireDirection()) return;
    if (!other.Object().CompareTag("Player")) return;
    auto* player = other.Object().GetComponent<LocalBunnyPlayer>();
    if (!player) return;
    BixInputSystem* input = player->InputSystem.Get();
    // Without an input system the direction is zero, which pushes no door.
    const Engine::Vector2 m = input ? input->MoveDirection() : Engine::Vector2{};
    if (!IsPushedBy(m)) return;
    if (RequireAction) {
        const bool jumpHeld = input ? input->JumpButton : player->CurrentInput.JumpButton;
        if (!jumpHeld) return;
        player->DisableJumpForABit();
    }
    Pass();
    // Blocks further passes for one second while the player may still be touching the trigger;
    // LateUpdate counts it down.
    disabledTimer = REPEAT_GUARD;
}
} // namespace Pups
