/*
 * Records the built rooms, tracks the current one and counts entries: both messages find a room by
 * comparing object pointers, and a room absent from the list still becomes Current but is not
 * counted.
 */
#include "level/KorvanRoomRegistry.h"

#include "platform/core/GameObject.h"

namespace Pups {
const Engine::MessageTable& KorvanRoomRegistry::Messages() {
    static const auto table = Engine::MessageTable::Of<KorvanRoomRegistry>({
        {"OnRoomEnable", &KorvanRoomRegistry::OnRoomEnable},
        {"OnRoomDisable", &KorvanRoomRegistry::OnRoomDisable},
    });
    return table;
}

void KorvanRoomRegistry::OnKorvanRoom(float tileSize, const KorvanSystem::KS::Room& room,
                                      Engine::GameObject* roomObject) {
    (void)tileSize;
    // The entry points at the room itself, so the room must outlive this list.
    Rooms.push_back({&room, Engine::Handle<Engine::GameObject>(roomObject), 0});
}

const KorvanRoomRegistry::Entry* KorvanRoomRegistry::Find(const Engine::GameObject* roomObject) const {
    for (const Entry& e : Rooms)
        if (e.Object.Get() == roomObject) return &e;
    return nullptr;
}

void KorvanRoomRegistry::OnRoomEnable(Engine::GameObject* room) {
    Current = room;
    for (Entry& e : Rooms)
        if (e.Object.Get() == room) ++e.Entries;
}

void KorvanRoomRegistry::OnRoomDisable(Engine::GameObject* room) {
    // A disable for another room changes nothing, so it cannot wipe a newer Current.
    if (Current.Get() == room) Current = {};
}
} // namespace Pups
