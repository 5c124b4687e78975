#pragma once

#include "level/KorvanBaseGenerator.h"
#include "platform/core/Templates.h"

namespace Pups {
/// Puts the teleport logs the pipes pass left in the rooms: the arrival
/// log of the start room ("Tronco_Uscita") and the return logs, each in
/// the floor hole the pass made for it. (The other tile objects wait for
/// the tile-object spawners.)
class KorvanPipeLogs : public KorvanBaseGenerator {
public:
    static constexpr int FIRST_PIPE_ID = 90000;
    /// [0] the arrival log, [1] a return log.
    Engine::Prefab ArrivalLog;
    Engine::Prefab ReturnLog;

    void OnKorvanRoom(float tileSize, const KorvanSystem::KS::Room& room, Engine::GameObject* roomObject) override;
};
} // namespace Pups
