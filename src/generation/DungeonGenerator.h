#pragma once

#include "dungeon/Dungeon.h"
#include "dungeon/Room.h"
#include "generation/BuildContext.h"
#include "generation/Random.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <vector>

namespace KorvanSystem::KS::Builder {

/// Generate gave up: no attempt produced a reachable exit door.
class GenerationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Grows a tree of rooms from the start room on a 32 x 32 grid of 11 x 11
/// cells, links neighbours with door pairs, marks the start and the exit,
/// keeps what is connected to the start room, retries until the exit can be
/// reached, then runs the content passes. A subclass supplies the templates.
class AbstractDungeonGenerator {
public:
    using BuildContext = Builder::BuildContext;

    struct Point {
        std::int32_t X = 0;
        std::int32_t Y = 0;
    };
    struct LinkDefinition {
        Tile* Src = nullptr;
        Tile* Dst = nullptr;
    };

    static constexpr std::int32_t WORLD_SIZE = 32;
    /// Attempts before Generate gives up with a GenerationError.
    static constexpr std::int32_t DEFAULT_MAX_ATTEMPTS = 1000;

    explicit AbstractDungeonGenerator(std::int32_t seed);
    /// With a given random source (tests script it).
    explicit AbstractDungeonGenerator(std::shared_ptr<IRandomSource> random);
    virtual ~AbstractDungeonGenerator() = default;

    virtual void LoadTemplates() = 0;
    virtual void PostProcessing(Dungeon& dungeon, Room& room);

    /// Never returns a dungeon whose exit door cannot be reached from the
    /// start room. Throws GenerationError after MaxAttempts failed attempts,
    /// and std::invalid_argument when there is no template.
    Dungeon Generate();

    std::shared_ptr<IRandomSource> Random;
    std::int32_t MaxRoom = 10;
    std::vector<std::unique_ptr<Room>> RoomsTemplate;
    std::int32_t NextRoomId = 1;
    std::array<std::array<Room*, WORLD_SIZE>, WORLD_SIZE> World{};
    Point WorldCenter{16, 16};
    std::int32_t MaxAttempts = DEFAULT_MAX_ATTEMPTS;
    /// Where the layout writes its trace lines; null for none.
    std::ostream* Trace;
    /// Attempts made by the last Generate.
    std::int32_t Attempts = 0;

    /// Numbers the linked door pairs for the whole process; never reset.
    static inline std::int32_t doorIndex = 0;

    // The steps of Generate, public so each can be exercised on its own.
    std::unique_ptr<Room> CreateEmptyRoom(Point center, IRandomSource& random, std::int32_t depth);
    Room* NextRoom(std::int32_t centerX, std::int32_t centerY, Room* baseRoom, IRandomSource& random,
                   std::vector<Room*>& roomsContainer, std::int32_t depth);
    static Point NextCoord(const Room& baseRoom, std::int32_t cx, std::int32_t cy, Room::WallEnum direction);
    bool LinkRoom(Room::WallEnum srcDir, Room& roomSrc, Room& roomDest, LinkDefinition& linkDefinition);
    /// Cells outside the grid count as occupied.
    bool IsWorldAvaiblesAt(std::int32_t centerX, std::int32_t centerY, std::int32_t width, std::int32_t height) const;
    void SetWorldPositionForRoom(std::int32_t centerX, std::int32_t centerY, Room& room);
    void SetupLayerForSingleRoom(BuildContext& context);
    Dungeon TakeOnlyConnectedDungeon(Dungeon dungeon);
    static bool TestFullPath(const Dungeon& dungeon);

    /// Every room placed on the world grid in the current attempt (the
    /// layout list and the rooms placed by the early stop); owns them until
    /// the attempt's dungeon takes them.
    std::vector<std::unique_ptr<Room>> PlacedRooms;

private:
    void ResetWorld();
};

} // namespace KorvanSystem::KS::Builder
