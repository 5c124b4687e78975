#pragma once

#include "platform/picture/Sprite.h"

namespace Engine {
class GameObject;
}

namespace Pups {
class KorvanMinimapRenderer;
class LevelHandler;

/// Template names of the minimap.
namespace MinimapTemplates {
inline constexpr const char* CANVAS = "MinimapCanvas";
inline constexpr const char* ROOM_PREVIEW = "MinimapRoomPreview";
inline constexpr const char* PIN = "MinimapPin";
inline constexpr const char* PANEL = "MinimapPanel";
inline constexpr const char* MAP_BUTTON = "MapButton";
} // namespace MinimapTemplates

/// The minimap's painted sprites, made once on first use.
struct MinimapSprites {
    Engine::SpritePtr Door, FinalDoor, Link, TroncoEntrata, TroncoUscita, Chiave;
    Engine::SpritePtr MapButton, CloseButton;
};
const MinimapSprites& MinimapArt();

/// Registers the canvas, room picture and pin templates. Safe to call again.
void RegisterMinimapContent();

/// The room picture template and the pin sprites, on a map builder.
void UseMinimapContent(KorvanMinimapRenderer& renderer);

/// Puts the map builder on the dungeon object and the map's own canvas (the
/// hidden panel and the button that opens it) into the scene, wired to the
/// dungeon's level handler. Returns the builder.
KorvanMinimapRenderer* AddMinimap(Engine::GameObject& dungeon, LevelHandler& handler);
} // namespace Pups
