/*
 * Picks a backdrop look for each room as it is built and applies it when that room is entered.
 * OnKorvanRoom fills Looks and rooms side by side, and OnRoomEnable uses the matching index to
 * tell the scene's RoomBackdrop what to show.
 */
#include "level/KorvanRoomBackdrop.h"

#include "generation/Random.h"
#include "level/KorvanDungeonGenerator.h"
#include "level/content/LevelArt.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/picture/SpriteRenderer.h"

namespace Pups {
// A look out of range leaves the current one in place.
void RoomBackdrop::Show(int look) {
    const auto& looks = LevelArt::Get().Backdrops;
    if (look < 0 || static_cast<std::size_t>(look) >= looks.size()) return;
    Shown = look;
    const LevelArt::Sprites::Backdrop& b = looks[static_cast<std::size_t>(look)];
    for (auto& wall : Walls)
        if (auto* r = wall.Get()) r->Sprite = b.Wall;
    for (auto& pillar : Pillars)
        if (auto* r = pillar.Get()) {
            r->Sprite = b.Pillar;
            // A look without a pillar sprite switches the pillar renderers off.
            r->SetEnabled(b.Pillar != nullptr);
        }
    for (auto& torch : Torches)
        if (auto* o = torch.Get()) o->SetActive(b.Torches);
}

const Engine::MessageTable& KorvanRoomBackdrop::Messages() {
    static const auto table = Engine::MessageTable::Of<KorvanRoomBackdrop>({
        {"OnRoomEnable", &KorvanRoomBackdrop::OnRoomEnable},
    });
    return table;
}

int KorvanRoomBackdrop::LookFor(std::int32_t seed, std::size_t index) {
    // A source of its own per room: a room's look does not hang on how
    // many draws the rooms before it took.
    KorvanSystem::KS::Builder::Random random(seed);
    // Multiplying spreads neighbouring indexes far apart; index 0 gives 0, so the first room uses
    // the drawn number unchanged.
    auto roomRandom = random.NewOfSameKind(random.Next() ^ static_cast<std::int32_t>(index * 2654435761u));
    return roomRandom->Next(0, static_cast<std::int32_t>(LevelArt::Get().Backdrops.size()));
}

void KorvanRoomBackdrop::OnKorvanRoom(float tileSize, const KorvanSystem::KS::Room& room,
                                      Engine::GameObject* roomObject) {
    (void)tileSize;
    (void)room;
    // Read at the first room, before any look is drawn from it.
    if (rooms.empty())
        if (auto* generator = GetComponent<KorvanDungeonGenerator>()) Seed = generator->LastSeed;
    // The size before the append is this room's index, so both lists must grow together.
    Looks.push_back(LookFor(Seed, rooms.size()));
    rooms.emplace_back(roomObject);
}

void KorvanRoomBackdrop::OnRoomEnable(Engine::GameObject* room) {
    for (std::size_t i = 0; i < rooms.size(); ++i)
        if (rooms[i].Get() == room)
            if (auto* backdrop = Engine::FindObjectOfType<RoomBackdrop>()) backdrop->Show(Looks[i]);
}
} // namespace Pups
