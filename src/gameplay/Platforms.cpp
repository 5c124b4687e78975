/*
 * Lets a bunny's controller pass through a platform by turning their collision off on trigger
 * entry and on again at exit, and lays out platforms of variable length from pieces. SetFromTile
 * hands over to SetFromRun, which stores the length and picks wall sprites for the ends. Start
 * turns that length into piece positions, so the length must be set before Start runs.
 */
#include "gameplay/Platforms.h"

#include "dungeon/Room.h"
#include "dungeon/Tile.h"
#include "gameplay/GameBunny.h"
#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/picture/SpriteRenderer.h"

namespace Pups {
void PlatformEffector3D::Awake() {
    if (!TriggerCollider) return;
    TriggerCollider->SetTrigger(true);
    TriggerCollider->SetEnabled(EnableEffect);
}

void PlatformEffector3D::OnTriggerEnter(Engine::Collider& other) {
    if (!EnableEffect || !PlatformCollider) return;
    auto* bunny = other.GetComponent<GameBunny>();
    if (!bunny || &other != bunny->CharacterController) return;
    Engine::Physics::IgnoreCollision(bunny->CharacterController, PlatformCollider, true);
}

void PlatformEffector3D::OnTriggerExit(Engine::Collider& other) {
    // EnableEffect is not checked here, so a pair ignored on entry collides again even if the
    // effect was turned off in between.
    if (!PlatformCollider) return;
    auto* bunny = other.GetComponent<GameBunny>();
    if (!bunny || &other != bunny->CharacterController) return;
    Engine::Physics::IgnoreCollision(bunny->CharacterController, PlatformCollider, false);
}

void MultiPlatform::ShowWall(Engine::GameObject* piece, const Engine::SpritePtr& sprite) {
    if (!piece || !sprite) return;
    if (auto* r = piece->GetComponentInChildren<Engine::SpriteRenderer>(true)) r->Sprite = sprite;
}

void MultiPlatform::SetFromTile(const KorvanSystem::KS::Room& room, const KorvanSystem::KS::Tile& tile) {
    SetFromRun(room, tile.X, tile.Y, tile.Platform ? tile.Platform->XSize : 1);
}

void MultiPlatform::SetFromRun(const KorvanSystem::KS::Room& room, std::int32_t x, std::int32_t y, std::int32_t width) {
    Lenght = width;
    const auto* left = room.Get(x - 1, y);
    if (left && left->TileType == KorvanSystem::KS::TileEnum::LeftWall) ShowWall(StartPiece.Get(), WallSprite);
    // In 64 bits: a size read from a file may reach past the int32 range.
    const std::int64_t past = std::int64_t{x} + width;
    const auto* right = past >= 0 && past < room.Width ? room.Get(static_cast<std::int32_t>(past), y) : nullptr;
    if (right && right->TileType == KorvanSystem::KS::TileEnum::RightWall) ShowWall(EndPiece.Get(), WallSprite);
}

void MultiPlatform::Start() {
    auto* start = StartPiece.Get();
    if (!start) return;
    start->transform.SetLocalPosition({-PIECE / 2, 0, 0});
    const Engine::Vector3 origin = start->transform.LocalPosition();
    float x = PIECE;
    std::int32_t n = Lenght - 1;
    // Places double pieces while two or more tiles remain. A length of 4 gives n = 3: a double at
    // x = 5.12, a single at 15.36 and the end piece at 20.48, all measured from origin. A length
    // of 1 skips the loop and puts the end at 5.12.
    while (n > 0) {
        const bool two = n >= 2;
        const Engine::Prefab& prefab = InternalPrefabs[two ? 1 : 0];
        if (Engine::GameObject* piece = Engine::Instantiate(prefab, &Object()))
            piece->transform.SetLocalPosition(origin + Engine::Vector3{x, 0, 0});
        x += two ? 2 * PIECE : PIECE;
        n -= two ? 2 : 1;
    }
    if (auto* end = EndPiece.Get()) end->transform.SetLocalPosition(origin + Engine::Vector3{x, 0, 0});
}
} // namespace Pups
