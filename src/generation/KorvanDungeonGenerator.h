#pragma once

#include "dungeon/Dungeon.h"
#include "generation/DungeonGenerator.h"
#include "platform/image/ImagePixels.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace KorvanSystem::KS::Builder {

/// Produces the dungeon of a run: reads a stored dungeon file when one is
/// set, otherwise seeds the layout generator from the clock and generates
/// from the room template images.
class KorvanDungeonGenerator {
public:
    using Images = std::vector<std::shared_ptr<const Engine::ImagePixels>>;

    /// The layout generator over template images; post-processing opens the
    /// wall tile above every door.
    class InternalGenerator final : public AbstractDungeonGenerator {
    public:
        /// Reads the templates at once (Room errors propagate).
        InternalGenerator(std::int32_t seed, Images textures);
        InternalGenerator(std::shared_ptr<IRandomSource> random, Images textures);

        void LoadTemplates() override;
        void PostProcessing(Dungeon& dungeon, Room& room) override;

        Images Textures;
    };

    /// Template images, image 0 the start room.
    Images TexturesStanze;
    /// A stored dungeon file; when set no dungeon is generated.
    std::optional<std::vector<std::uint8_t>> LoadFromAsset;
    std::int32_t MaxRooms = 20;
    /// Where the layout generator writes its tree of rooms; nowhere when null.
    std::ostream* Trace = nullptr;

    std::unique_ptr<InternalGenerator> generator;
    std::unique_ptr<Dungeon> LastDungeon;
    std::int32_t LastSeed = 0;

    /// What the component does when it is created, with the clock read now.
    void Create();
    /// The same with a given clock reading, in ticks (see UtcTicksNow).
    void Create(std::int64_t utcTicks);

    /// Current UTC time in 100-nanosecond ticks since 0001-01-01.
    static std::int64_t UtcTicksNow();
    /// The low 32 bits of the ticks, as a signed integer.
    static std::int32_t SeedFromTicks(std::int64_t utcTicks);
};

} // namespace KorvanSystem::KS::Builder
