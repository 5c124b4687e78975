/*
 * Produces a dungeon either by loading stored bytes or by generating one from a seed cut out of
 * the clock reading. On the generating path the template images are read into rooms first, then
 * the limits are set, then the layout is generated and kept in LastDungeon.
 */
#include "generation/KorvanDungeonGenerator.h"

#include "generation/Layers.h"
#include "generation/TemplateReader.h"

#include <chrono>
#include <sstream>
#include <string>

namespace KorvanSystem::KS::Builder {

namespace {
// Ticks between 0001-01-01 and 1970-01-01.
constexpr std::int64_t UNIX_EPOCH_TICKS = 621355968000000000LL;
} // namespace

KorvanDungeonGenerator::InternalGenerator::InternalGenerator(std::int32_t seed, Images textures)
    : AbstractDungeonGenerator(seed), Textures(std::move(textures)) {
    // Runs in the constructor body because Textures must be filled before it is read.
    LoadTemplates();
}

KorvanDungeonGenerator::InternalGenerator::InternalGenerator(std::shared_ptr<IRandomSource> random, Images textures)
    : AbstractDungeonGenerator(std::move(random)), Textures(std::move(textures)) {
    LoadTemplates();
}

void KorvanDungeonGenerator::InternalGenerator::LoadTemplates() {
    for (const auto& image : Textures) {
        if (!image) { throw std::invalid_argument("Room template image missing"); }
        RoomsTemplate.push_back(ReadRoomTemplate(*image));
    }
}

void KorvanDungeonGenerator::InternalGenerator::PostProcessing(Dungeon&, Room& room) {
    // The scan reads the grid live from the bottom row up, so a tile deleted above a door is
    // simply absent when its row is reached.
    Utils::ForEachTile(room, [&room](Tile& tile) {
        if (!tile.Door) { return; }
        // A tile that carries a door of its own stays: deleting it would drop
        // that door and leave its twin leading nowhere.
        const Tile* above = room.Get(tile.X, tile.Y - 1);
        if (above != nullptr && !above->Door) { room.DeleteTile(tile.X, tile.Y - 1); }
    });
}

std::int64_t KorvanDungeonGenerator::UtcTicksNow() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto hundredNs =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(sinceEpoch);
    return hundredNs.count() + UNIX_EPOCH_TICKS;
}

std::int32_t KorvanDungeonGenerator::SeedFromTicks(std::int64_t utcTicks) {
    // The low 32 bits wrap about every 429 seconds; a low half of 0xFFFFFFFF becomes seed -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(utcTicks) & 0xFFFFFFFFULL));
}

void KorvanDungeonGenerator::Create() { Create(UtcTicksNow()); }

void KorvanDungeonGenerator::Create(std::int64_t utcTicks) {
    // A stored dungeon wins over generation and leaves generator and LastSeed as they were.
    if (LoadFromAsset) {
        std::istringstream stream(std::string(LoadFromAsset->begin(), LoadFromAsset->end()));
        LastDungeon = std::make_unique<Dungeon>(Dungeon::Load(stream));
        return;
    }
    const std::int32_t seed = SeedFromTicks(utcTicks);
    LastSeed = seed;
    generator = std::make_unique<InternalGenerator>(seed, TexturesStanze);
    // MaxRoom and Trace have to be set before Generate runs, as the constructor does not take
    // them.
    generator->MaxRoom = MaxRooms;
    generator->Trace = Trace;
    LastDungeon = std::make_unique<Dungeon>(generator->Generate());
}

} // namespace KorvanSystem::KS::Builder
