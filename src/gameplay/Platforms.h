#pragma once

#include <array>
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Templates.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsListener.h"
#include "platform/picture/Sprite.h"

namespace KorvanSystem::KS {
class Room;
class Tile;
} // namespace KorvanSystem::KS

namespace Pups {
/// A platform actors jump through from below and stand on from above:
/// while an actor is inside the trigger volume under the top, its
/// controller and the platform's collider ignore each other. Put it on
/// the object that holds the trigger collider.
class PlatformEffector3D : public Engine::Component, public Engine::PhysicsListener {
public:
    bool EnableEffect = true;
    Engine::Collider* PlatformCollider = nullptr;
    Engine::Collider* TriggerCollider = nullptr;

    void OnTriggerEnter(Engine::Collider& other) override;
    void OnTriggerExit(Engine::Collider& other) override;

protected:
    void Awake() override;
};

/// A platform built of pieces: a start piece, single or double middle
/// pieces, an end piece; a piece next to a side wall shows the wall joint.
class MultiPlatform : public Engine::Component {
public:
    static constexpr float PIECE = 5.12f;

    std::int32_t Lenght = 1;
    Engine::Handle<Engine::GameObject> StartPiece;
    Engine::Handle<Engine::GameObject> EndPiece;
    /// [0] a single middle piece, [1] a double one.
    std::array<Engine::Prefab, 2> InternalPrefabs;
    Engine::SpritePtr WallSprite;

    void SetFromTile(const KorvanSystem::KS::Room& Room, const KorvanSystem::KS::Tile& Tile);
    /// The platform of `width` tiles from (x, y) of the room.
    void SetFromRun(const KorvanSystem::KS::Room& Room, std::int32_t x, std::int32_t y, std::int32_t width);
    void SetPlatformSize(std::int32_t Size) { Lenght = Size; }

protected:
    // Start, not Awake: the renderer sets the length right after creating it.
    void Start() override;

private:
    static void ShowWall(Engine::GameObject* piece, const Engine::SpritePtr& sprite);
};
} // namespace Pups
