#pragma once

#include <cstdint>
#include <vector>

#include "level/KorvanBaseGenerator.h"
#include "platform/core/Handle.h"

namespace Pups {
/// The dungeon object's list of built rooms and of what happened to
/// them: the slot the tile-object spawners and the minimap fill later.
/// It answers "OnRoomEnable" / "OnRoomDisable", so a room change always
/// has its receiver.
class KorvanRoomRegistry : public KorvanBaseGenerator {
public:
    struct Entry {
        const KorvanSystem::KS::Room* Room = nullptr;
        Engine::Handle<Engine::GameObject> Object;
        /// How many times the player has entered it.
        std::int32_t Entries = 0;
    };

    std::vector<Entry> Rooms;
    Engine::Handle<Engine::GameObject> Current;

    static const Engine::MessageTable& Messages();

    void OnKorvanRoom(float tileSize, const KorvanSystem::KS::Room& room, Engine::GameObject* roomObject) override;
    void OnRoomEnable(Engine::GameObject* room);
    void OnRoomDisable(Engine::GameObject* room);

    const Entry* Find(const Engine::GameObject* roomObject) const;
};
} // namespace Pups
