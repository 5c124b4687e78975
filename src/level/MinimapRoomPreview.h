#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Templates.h"
#include "platform/picture/Image.h"

namespace KorvanSystem::KS {
class Room;
class Tile;
} // namespace KorvanSystem::KS

namespace Pups {
class KorvanMinimapRenderer;

/// A pin's image: an Image that also turns with its object's rotation about
/// the view axis (counter-clockwise degrees, as the pins are authored).
class MinimapPinImage : public Engine::Image {
public:
    void DrawUi(Engine::Graphics& g, const Engine::UiPlacement& where) override;
};

/// One room of the minimap: a picture the room's size, one cell for 3 x 3
/// tiles, with pins for its doors, links, logs, the key and the player.
class MinimapRoomPreview : public Engine::Component {
public:
    static constexpr int SPRITE_TILE_SIZE = 64;

    enum class RotationEnum : std::int32_t { None = 0, LeftWall = 1, RightWall = 2, TopWall = 3, BottomWall = 4 };

    struct Pin {
        std::string Tag;
        std::int32_t ZLevel = 0;
        /// Cell within the picture; Y counts down from the top, and rows 1 to
        /// Height are the picture's own.
        std::int32_t X = 0;
        std::int32_t Y = 0;
        Engine::SpritePtr Sprite;
        RotationEnum Rotation = RotationEnum::None;
        Engine::Handle<Engine::GameObject> Transform;
    };

    static constexpr const char* TAG_DOOR = "Door";
    static constexpr const char* TAG_WOOD = "Wood";
    static constexpr const char* TAG_KEY = "Key";
    static constexpr const char* TAG_PLAYER = "Player";

    Engine::Handle<Engine::Image> BackgroundImage;
    std::int32_t Width = 1;
    std::int32_t Height = 1;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    Engine::Prefab MinimapTilePrefab;
    std::vector<Pin> StaticPins;
    std::vector<Pin> VolatilesPins;
    std::set<std::string> DisabledTags;

    void SetupFromRoom(const KorvanSystem::KS::Room& room, const KorvanMinimapRenderer& renderer,
                       std::set<std::string>& UsedDoors);
    /// Places the picture in the map's layout (pixels, y down).
    void SetWorldPosition(float x, float y);
    Pin CreatePinObject(Pin pin);
    static RotationEnum GetRotationFromTile(const KorvanSystem::KS::Tile& tile);

    /// X, Y in cells from the room's left and bottom.
    void AddPlayer(Engine::SpritePtr Icon, std::int32_t X, std::int32_t Y);
    void ClearVolatiles();
    void DisableTag(const std::string& tag);
    void EnableTag(const std::string& tag);
    void ToggleTag(const std::string& tag);

private:
    void ColourTag(const std::string& tag, const Engine::Color& colour);
    void AddDoorPins(const KorvanSystem::KS::Room& room, const KorvanSystem::KS::Tile& tile, std::int32_t cx,
                     std::int32_t cy, const KorvanMinimapRenderer& renderer, std::set<std::string>& usedDoors);
};

std::string_view ToString(MinimapRoomPreview::RotationEnum rotation);
} // namespace Pups
