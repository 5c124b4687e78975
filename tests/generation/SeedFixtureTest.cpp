// The same seed gives the same dungeon file across builds: the saved bytes of
// the dungeons of seeds 1 to 1000 (shipped templates, 20 rooms at most) are
// pinned by a committed table of their hashes, taken from an earlier build of
// the generator and the file writer. A change of generation order, of a draw,
// of the tile model or of the writer shows up here as a changed hash.

#include "Fixtures.h"

#include "dungeon/Dungeon.h"
#include "generation/Actions.h"
#include "generation/GeneratePlatformsLayer.h"
#include "generation/KorvanDungeonGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

namespace {

using namespace KorvanSystem::KS;
using namespace KorvanSystem::KS::Builder;

constexpr int32_t FIRST_SEED = 1;
constexpr int32_t LAST_SEED = 1000;
constexpr int32_t MAX_ROOMS = 20;
const std::string TABLE = std::string(PUPS_SOURCE_DIR) + "/tests/generation/data/seed-hashes.txt";

std::uint64_t Fnv1a(const std::string& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

/// The dungeon of a seed as a fresh process would make it: the process-wide
/// door and platform counters start from zero, so the numbers they hand out
/// belong to the seed.
Dungeon FreshDungeon(int32_t seed) {
    static const auto templates = GenerationTest::ShippedTemplates();
    AbstractDungeonGenerator::doorIndex = 0;
    Actions::CreateDoorAction::NextIndex = 0;
    GeneratePlatformsLayer::PlatformId = 0;
    KorvanDungeonGenerator::InternalGenerator generator(seed, templates);
    generator.Trace = nullptr;
    generator.MaxRoom = MAX_ROOMS;
    return generator.Generate();
}

std::string Saved(const Dungeon& dungeon) {
    std::ostringstream out;
    dungeon.Save(out);
    return out.str();
}

struct Entry {
    std::size_t Size = 0;
    std::uint64_t Hash = 0;
};

std::map<int32_t, Entry> ReadTable() {
    std::map<int32_t, Entry> table;
    std::ifstream in(TABLE);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') { continue; }
        std::istringstream fields(line);
        int32_t seed = 0;
        Entry entry;
        fields >> seed >> entry.Size >> std::hex >> entry.Hash;
        if (!fields) {
            ADD_FAILURE() << "bad line in " << TABLE << ": " << line;
            continue;
        }
        table[seed] = entry;
    }
    return table;
}

TEST(SeedFixture, EverySeedSavesTheBytesOfTheTable) {
    // PUPS_WRITE_SEED_HASHES=FILE writes the table of this build instead, for
    // a deliberate change of the generated dungeons.
    if (const char* out = std::getenv("PUPS_WRITE_SEED_HASHES")) {
        std::ofstream file(out);
        file << "# seed, size of the saved dungeon in bytes, FNV-1a 64 of its bytes\n";
        for (int32_t seed = FIRST_SEED; seed <= LAST_SEED; ++seed) {
            const std::string bytes = Saved(FreshDungeon(seed));
            file << seed << ' ' << bytes.size() << ' ' << std::hex << Fnv1a(bytes) << std::dec << '\n';
        }
        GTEST_SKIP() << "table written to " << out;
    }
    const std::map<int32_t, Entry> table = ReadTable();
    ASSERT_EQ(table.size(), static_cast<std::size_t>(LAST_SEED - FIRST_SEED + 1)) << TABLE;
    int mismatches = 0;
    for (int32_t seed = FIRST_SEED; seed <= LAST_SEED; ++seed) {
        const std::string bytes = Saved(FreshDungeon(seed));
        const Entry& want = table.at(seed);
        if (bytes.size() != want.Size || Fnv1a(bytes) != want.Hash) {
            // The first few are enough to find the change.
            if (++mismatches <= 5) {
                ADD_FAILURE() << "seed " << seed << ": " << bytes.size() << " bytes, hash " << std::hex << Fnv1a(bytes)
                              << "; the table has " << std::dec << want.Size << " bytes, hash " << std::hex
                              << want.Hash;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// What the file keeps of a tile, with rooms by their place in the dungeon.
std::string Described(const Dungeon& dungeon, const Tile& tile) {
    auto key = [&dungeon](const Room* room) {
        for (std::size_t i = 0; i < dungeon.Rooms().size(); ++i) {
            if (dungeon.Rooms()[i].get() == room) { return std::to_string(i); }
        }
        return std::string(room == nullptr ? "none" : "stranger");
    };
    std::ostringstream text;
    text << tile.X << ',' << tile.Y << " kind " << static_cast<int>(tile.TileType);
    if (tile.Door) {
        text << " door " << tile.Door->Index << ' ' << key(tile.Door->RoomA) << ' ' << key(tile.Door->RoomB);
    }
    for (const auto* slot : {&tile.Platform, &tile.Mob, &tile.Props, &tile.Trap}) {
        if (*slot) {
            text << " [" << (*slot)->Id << ' ' << (*slot)->Params << ' ' << (*slot)->XSize << ' ' << (*slot)->YSize
                 << ']';
        } else {
            text << " -";
        }
    }
    return text.str();
}

TEST(SeedFixture, GeneratedDungeonsReadBackTileForTile) {
    for (int32_t seed = FIRST_SEED; seed < FIRST_SEED + 200; ++seed) {
        const Dungeon made = FreshDungeon(seed);
        std::istringstream in(Saved(made));
        const Dungeon loaded = Dungeon::Load(in);
        // Deleted tiles come back, so the first reload may save more records;
        // from then on the bytes stay put.
        const std::string again = Saved(loaded);
        std::istringstream second(again);
        EXPECT_TRUE(Saved(Dungeon::Load(second)) == again) << "seed " << seed;
        // Tile by tile: what was kept reads back, a deleted tile comes back Empty and bare.
        ASSERT_EQ(loaded.Rooms().size(), made.Rooms().size()) << "seed " << seed;
        for (std::size_t r = 0; r < made.Rooms().size(); ++r) {
            const Room& a = *made.Rooms()[r];
            const Room& b = *loaded.Rooms()[r];
            ASSERT_EQ(std::pair(a.Width, a.Height), std::pair(b.Width, b.Height));
            for (int32_t y = 0; y < a.Height; ++y) {
                for (int32_t x = 0; x < a.Width; ++x) {
                    const Tile* want = a.Get(x, y);
                    const Tile* got = b.Get(x, y);
                    ASSERT_NE(got, nullptr) << "seed " << seed << " room " << r << " (" << x << ", " << y << ")";
                    const std::string expected = want ? Described(made, *want) : Described(loaded, Tile(x, y));
                    ASSERT_EQ(Described(loaded, *got), expected) << "seed " << seed << " room " << r;
                }
            }
        }
    }
}

} // namespace
