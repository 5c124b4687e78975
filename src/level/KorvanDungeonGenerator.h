#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "generation/KorvanDungeonGenerator.h"
#include "platform/core/Component.h"

namespace Pups {
/// The generator front as a component of the dungeon object: makes the
/// run's dungeon when it wakes (from LoadFromAsset, or from the clock's
/// seed and the template images) and keeps it for the scene's life.
class KorvanDungeonGenerator : public Engine::Component, public KorvanSystem::KS::Builder::KorvanDungeonGenerator {
public:
    /// A clock reading to use instead of the real clock (a given seed:
    /// its low 32 bits are the seed).
    std::optional<std::int64_t> ClockTicks;

    /// Largest room side played: the layout generator's whole world. A
    /// stored room beyond it would keep the loading pace busy for an hour.
    static constexpr std::int32_t MAX_PLAYED_ROOM_SIDE = 352;
    /// Most rooms played from a stored dungeon: well above what generation
    /// makes (tens) and what tests and benchmarks store (80 and more).
    static constexpr std::size_t MAX_PLAYED_ROOMS = 1000;

    /// Throws std::runtime_error, with one line saying why, for stored
    /// dungeon bytes whose header declares more rooms, or larger ones, than
    /// are played; reads only the header. A damaged header throws as Load does.
    static void RequirePlayable(const std::vector<std::uint8_t>& bytes);
    /// The bytes of a stored dungeon file that loads and is played (see
    /// KS::ReadDungeonFile and RequirePlayable); throws std::runtime_error
    /// with one line naming the path otherwise, before a scene starts
    /// without a dungeon to play.
    static std::vector<std::uint8_t> ReadPlayable(const std::string& path);

    /// Creates the dungeon now if waking has not yet done it; false (and
    /// an error line) when it could not be made.
    bool EnsureCreated();
    bool Created() const { return created; }

protected:
    void Awake() override;

private:
    bool created = false;
};
} // namespace Pups
