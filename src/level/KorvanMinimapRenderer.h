#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Templates.h"
#include "platform/picture/Sprite.h"

namespace KorvanSystem::KS {
class Dungeon;
class Room;
} // namespace KorvanSystem::KS

namespace Engine {
class RectTransform;
}

namespace Pups {
class MinimapRoomPreview;

/// Builds the minimap's room pictures once the dungeon is ready, all hidden,
/// and reveals each as its room is first entered.
class KorvanMinimapRenderer : public Engine::Component {
public:
    /// Layout units (about a tile each) between the world grid's cells.
    static constexpr std::int32_t GRID_STRIDE = 13;
    /// Pixels of the map per layout unit.
    static constexpr float PIXELS_PER_UNIT = 19.5f;

    struct MinimapRoomData {
        std::int32_t X = 0;
        std::int32_t Y = 0;
        const KorvanSystem::KS::Room* Room = nullptr;
    };
    struct MinimapData {
        /// In the dungeon's room order.
        std::vector<std::pair<const KorvanSystem::KS::Room*, MinimapRoomData>> Rooms;
        std::int32_t Width = 0;
        std::int32_t Height = 0;
    };

    Engine::Handle<Engine::RectTransform> Container;
    std::map<std::string, Engine::Handle<MinimapRoomPreview>> minimapRooms;
    Engine::Prefab RoomPreviewPrefab;
    Engine::SpritePtr SpriteDoor, SpriteFinalDoor, SpriteLink, SpriteTroncoEntrata, SpriteTroncoUscita, SpriteChiave;

    static const Engine::MessageTable& Messages();

    static MinimapData ComputeMinimap(const KorvanSystem::KS::Dungeon& dungeon);

    void OnKSDungeonReady(const KorvanSystem::KS::Dungeon* dungeon);
    void OnRoomEnable(Engine::GameObject* room);

    void ShowRoom(const std::string& MapName);
    void DisableRoom(const std::string& MapName);
    void AddPlayer(const std::string& MapName, Engine::SpritePtr Icon, std::int32_t X, std::int32_t Y);
    void SetTag(const std::string& MapName, const std::string& Tag, bool Enable);
    Engine::RectTransform* GetMapTransform(const std::string& MapName) const;
    Engine::Vector3 GetContainerSize() const;
    std::optional<Engine::Vector2> GetPosition(const std::string& MapName) const;

    /// Pictures made for the current dungeon.
    std::size_t BuiltRoomCount() const;
    /// Names of the pictures shown, sorted.
    std::vector<std::string> RevealedRoomNames() const;

private:
    MinimapRoomPreview* Find(const std::string& MapName) const;
};
} // namespace Pups
