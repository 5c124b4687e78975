#pragma once

#include "level/KorvanBaseGenerator.h"

namespace Pups {
/// Dresses every built room: solid rock all around it, so a room reads as
/// a hollow in the ground and the background shows only inside it.
class KorvanRoomDecor : public KorvanBaseGenerator {
public:
    /// Cells of rock beyond each wall.
    int Margin = 8;
    int SortingOrder = -10;

    void OnKorvanRoom(float tileSize, const KorvanSystem::KS::Room& room, Engine::GameObject* roomObject) override;
};
} // namespace Pups
