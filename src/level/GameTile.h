#pragma once

#include <cstdint>
#include <string>

#include "gameplay/GameplayLinks.h"
#include "level/TransitionController.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/physics/PhysicsListener.h"
#include "platform/picture/Sprite.h"

namespace Engine {
class BoxCollider;
class SpriteRenderer;
class Collider;
} // namespace Engine

namespace Pups {
/// One cell (or a block of cells) of a room in the scene: a sprite on the
/// map grid, optionally with a box collider sized to it.
class GameTile : public Engine::Component, public IDungeonTileSurface {
public:
    enum class AttrsEnum : std::int32_t {
        None = 0,
        Grippable = 1,
    };

    static constexpr float TILE_SIZE = 5.12f;

    Engine::SpritePtr TileSprite;
    std::string TileType;
    Engine::Vector2 MapTileSize{TILE_SIZE, TILE_SIZE};
    int TileLayer = 1;
    float TileSizeX = TILE_SIZE;
    float TileSizeY = TILE_SIZE;
    Engine::Handle<Engine::SpriteRenderer> spriteRenderer;
    std::int32_t SizeX = 1;
    std::int32_t SizeY = 1;
    std::int32_t MapX = 0;
    std::int32_t MapY = 0;
    float MapYOffset = 0;
    float MapXOffset = 0;
    bool AutoColliderSize = false;
    AttrsEnum Attr = AttrsEnum::None;

    /// Sprite, sorting order, size, world position and collider size.
    virtual void SyncTile();
    virtual Engine::SpritePtr GetSpriteToShow() const { return TileSprite; }
    void SetSize(std::int32_t sizeX, std::int32_t sizeY) {
        SizeX = sizeX;
        SizeY = sizeY;
    }
    bool HasAttr(AttrsEnum attr) const {
        return (static_cast<std::int32_t>(Attr) & static_cast<std::int32_t>(attr)) != 0;
    }

    const std::string& SurfaceTileType() const override { return TileType; }
    bool SurfaceGrippable() const override { return HasAttr(AttrsEnum::Grippable); }

protected:
    void Start() override;
    void Update() override;
    /// The per-frame placement: as SyncTile, in local coordinates, sorting order untouched.
    void Follow();
    Engine::SpriteRenderer* Renderer();
    Engine::BoxCollider* Box();
    Engine::Vector3 MapPosition() const;

private:
    // Every active tile asks every frame: the lookups are made once (a tile's
    // parts come with its template, before it is first placed).
    bool rendererLooked = false;
    bool boxLooked = false;
    Engine::Handle<Engine::BoxCollider> box;
};

/// A tile that takes the player into another room, on contact or when
/// pushed toward its required direction.
class DoorGameTile : public GameTile, public Engine::PhysicsListener {
public:
    bool IsOpen = false;
    Engine::SpritePtr OpenedTileSprite;
    Engine::Collider* ChangeRoomCollider = nullptr;
    Engine::Collider* MainCollider = nullptr;
    Engine::Handle<Engine::GameObject> Pedana;
    std::string NextRoom;
    std::string PortalName;
    AnimTypeEnum TransitionAnim = AnimTypeEnum::Entry;
    Engine::Vector2 RequiredDirection;
    bool RequireAction = false;
    std::int32_t DoorSizeX = 1;
    std::int32_t DoorSizeY = 1;
    float disabledTimer = 0;

    /// Above this much stick travel toward the door it counts as pushed.
    static constexpr float PUSH_THRESHOLD = 0.3f;
    /// Seconds a door stays deaf after it sent the player on.
    static constexpr float REPEAT_GUARD = 1.0f;

    Engine::SpritePtr GetSpriteToShow() const override { return IsOpen ? OpenedTileSprite : TileSprite; }
    bool RequireDirection() const { return RequiredDirection.x != 0 || RequiredDirection.y != 0; }
    void Open() { IsOpen = true; }
    /// Whether a stick direction pushes this door.
    bool IsPushedBy(Engine::Vector2 stick) const;

    void OnTriggerEnter(Engine::Collider& other) override;
    void OnTriggerStay(Engine::Collider& other) override;

protected:
    void Update() override;
    void LateUpdate() override;

private:
    void Pass();
};
} // namespace Pups
