#pragma once

#include <cstdint>
#include <optional>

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
