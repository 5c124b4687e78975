/*
 * Builds the fixed list of puppies and, on request, one shared copy of it with painted sprites.
 */
#include "game/CharactersDatabase.h"

#include "gameplay/content/PuppyArt.h"

#include <mutex>

namespace Pups {
namespace {
// Leaves the sprite fields at their defaults; PaintPuppy fills them for the illustrated copy.
// Entries are playable unless the last argument says otherwise.
DatabaseCharacterInfo Puppy(std::int32_t index, const char* name, const char* description, std::int32_t price,
                            bool starter, bool playable = true) {
    DatabaseCharacterInfo info;
    info.ServerIndex = index;
    info.Name = name;
    info.Description = description;
    info.UnlockPrice = price;
    info.IsStarter = starter;
    info.IsPlayable = playable;
    return info;
}
} // namespace

// Order matters here: FirstStarter takes the first playable starter, so index 1 is what
// GameManager::Initialize passes to the profile as its default.
CharactersDatabase DefaultCharactersDatabase() {
    CharactersDatabase database;
    database.PlayerPrefab = "LocalBunnyPlayer";
    // Server indexes start at 1: a profile erased on the device reads 0,
    // which must not name a real puppy.
    database.Puppies = {
        Puppy(1, "Biscotto", "A brave little beagle who never leaves a cage closed.", 200, true),
        Puppy(2, "Luna", "Quick on her paws and quicker on the walls.", 200, true),
        Puppy(3, "Pepe", "Small, loud and always first through the door.", 200, false),
        Puppy(4, "Briciola", "Follows every crumb, and every red apple, to the end.", 300, false),
        Puppy(5, "Tartufo", "Sniffs out keys hidden behind any wall.", 400, false),
        Puppy(6, "Nuvola", "So fluffy the traps just bounce off. Almost.", 500, false),
        Puppy(7, "Fulmine", "Nobody has seen him stand still.", 800, false),
        Puppy(8, "Polpetta", "Heavy landings, happy tail.", 1000, false),
        Puppy(9, "Ombra", "Still hiding somewhere in the dungeon.", 2000, false, false),
    };
    return database;
}

std::shared_ptr<const CharactersDatabase> IllustratedCharactersDatabase() {
    static std::once_flag once;
    static std::shared_ptr<const CharactersDatabase> database;
    // Painting runs once even if several threads ask at the same time. If it throws, the next call
    // tries again.
    std::call_once(once, [] {
        auto db = std::make_shared<CharactersDatabase>(DefaultCharactersDatabase());
        for (auto& puppy : db->Puppies) PaintPuppy(puppy);
        // Published only after the last puppy is painted; callers then share it as const, so no
        // half-painted list is seen.
        database = db;
    });
    return database;
}
} // namespace Pups
