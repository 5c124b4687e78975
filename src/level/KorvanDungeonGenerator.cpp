#include "level/KorvanDungeonGenerator.h"

#include <exception>

#include "platform/core/Log.h"

namespace Pups
{
    void KorvanDungeonGenerator::Awake() { EnsureCreated(); }

    bool KorvanDungeonGenerator::EnsureCreated()
    {
        if (created) return LastDungeon != nullptr;
        created = true;
        // A dungeon handed over before waking (tools, tests) is kept as it is.
        if (LastDungeon) return true;
        try
        {
            if (ClockTicks)
                Create(*ClockTicks);
            else
                Create();
        }
        catch (const std::exception& e)
        {
            Engine::Log::Error(std::string("The dungeon could not be made: ") + e.what());
            LastDungeon.reset();
            return false;
        }
        if (LoadFromAsset && LastDungeon)
        {
            // The file keeps no room ids, so every room would read 0: every
            // room object would be "Room0" and every door would lead to the
            // first room. Number them by their order in the file, from 1 as
            // the layout generator does.
            std::int32_t id = 1;
            for (const auto& room : LastDungeon->Rooms()) room->Id = id++;
        }
        return LastDungeon != nullptr;
    }
}
