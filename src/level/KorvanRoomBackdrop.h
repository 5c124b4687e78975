#pragma once

#include <cstdint>
#include <vector>

#include "level/KorvanBaseGenerator.h"
#include "platform/core/Handle.h"

namespace Engine {
class SpriteRenderer;
}

namespace Pups {
/// The scene's background layers (far wall, near pillars, torches), shown
/// in one of the dungeon's backdrop looks at a time.
class RoomBackdrop : public Engine::Component {
public:
    std::vector<Engine::Handle<Engine::SpriteRenderer>> Walls, Pillars;
    std::vector<Engine::Handle<Engine::GameObject>> Torches;
    /// The look shown now, an index into LevelArt's backdrops.
    int Shown = 0;

    void Show(int look);
};

/// Gives every built room a backdrop look, drawn from the dungeon's seed
/// and the room's place in the dungeon, so a seed always looks the same
/// while neighbouring rooms differ; the scene's RoomBackdrop shows the
/// look of the room the player enters.
class KorvanRoomBackdrop : public KorvanBaseGenerator {
public:
    /// The seed the looks are drawn from (the dungeon's seed).
    std::int32_t Seed = 0;
    /// A look per room, in the order the rooms were built.
    std::vector<int> Looks;

    static const Engine::MessageTable& Messages();
    /// The look of the room at `index` of a dungeon made from `seed`.
    static int LookFor(std::int32_t seed, std::size_t index);

    void OnKorvanRoom(float tileSize, const KorvanSystem::KS::Room& room, Engine::GameObject* roomObject) override;
    void OnRoomEnable(Engine::GameObject* room);

private:
    std::vector<Engine::Handle<Engine::GameObject>> rooms;
};
} // namespace Pups
