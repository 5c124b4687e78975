#pragma once

#include "platform/core/Component.h"

namespace KorvanSystem::KS {
class Room;
}

namespace Pups {
/// A component of the dungeon object that hears of every room the
/// renderer built (the tile-object spawners and the minimap derive from
/// it). Called once per room, before the room object is switched off.
class KorvanBaseGenerator : public Engine::Component {
public:
    virtual void OnKorvanRoom(float tileSize, const KorvanSystem::KS::Room& room, Engine::GameObject* roomObject) = 0;
};
} // namespace Pups
