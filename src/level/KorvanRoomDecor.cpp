#include "level/KorvanRoomDecor.h"

#include "dungeon/Room.h"
#include "level/content/LevelArt.h"
#include "platform/core/GameObject.h"
#include "platform/picture/SpriteRenderer.h"

namespace Pups {
void KorvanRoomDecor::OnKorvanRoom(float tileSize, const KorvanSystem::KS::Room& room, Engine::GameObject* roomObject) {
    const Engine::SpritePtr& rock = LevelArt::Get().Rock;
    const int block = 4; // cells per rock sprite
    Engine::GameObject* decor = roomObject->CreateChild("Rock");
    auto place = [&](int cx, int cy) {
        Engine::GameObject* piece = decor->CreateChild("Block");
        // A block hangs from its top-left corner; a cell's left edge is half a cell left of its centre.
        piece->transform.SetLocalPosition(
            {(static_cast<float>(cx) - 0.5f) * tileSize, (static_cast<float>(cy + block) - 0.5f) * tileSize, 2});
        auto* r = piece->AddComponent<Engine::SpriteRenderer>();
        r->Sprite = rock;
        r->SortingOrder = SortingOrder;
    };
    // Cells: columns 0 .. Width - 1, map rows 1 .. Height. Bands of blocks
    // laid outward from each side never reach into the room.
    const int top = room.Height + 1;
    for (int band = block; band <= Margin; band += block) {
        for (int cy = 1 - Margin; cy < top + Margin; cy += block) {
            place(-band, cy);
            place(room.Width + band - block, cy);
        }
        for (int cx = 0; cx < room.Width; cx += block) {
            place(cx, 1 - band);
            place(cx, top + band - block);
        }
    }
}
} // namespace Pups
