/*
 * Goes through a finished room's tiles and places a log for each prop with a pipe Id: exactly
 * FIRST_PIPE_ID makes the arrival log, higher Ids make return logs.
 */
#include "level/KorvanPipeLogs.h"

#include <string>

#include "dungeon/Room.h"
#include "platform/core/GameObject.h"

namespace Pups {
namespace KS = KorvanSystem::KS;

void KorvanPipeLogs::OnKorvanRoom(float tileSize, const KS::Room& room, Engine::GameObject* roomObject) {
    for (const KS::Tile& t : room.SequenceTiles()) {
        if (!t.Props || t.Props->Id < FIRST_PIPE_ID) continue;
        const bool arrival = t.Props->Id == FIRST_PIPE_ID;
        Engine::GameObject* log = Engine::Instantiate(arrival ? ArrivalLog : ReturnLog, roomObject);
        if (!log) continue;
        log->SetName(arrival ? std::string("Tronco_Uscita")
                             : "Prop" + std::to_string(t.Props->Id) + ":" + std::to_string(t.X) + ":" +
                                   std::to_string(t.Y));
        // Flips the row as KorvanDungeonRenderer does for platforms, so logs line up with them.
        log->transform.SetLocalPosition(
            {static_cast<float>(t.X) * tileSize, static_cast<float>(room.Height - t.Y) * tileSize, 0});
    }
}
} // namespace Pups
