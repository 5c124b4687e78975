#pragma once

#include "gameplay/DatabaseCharacterInfo.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Pups {
class CharactersDatabase {
public:
    /// Name of the object template the session creates the player from.
    std::string PlayerPrefab;
    std::vector<DatabaseCharacterInfo> Puppies;

    /// The entry with that server index. Logs "Cannot find puppy with " and
    /// the index, then throws std::out_of_range, for an unknown one; two
    /// entries with the same index throw std::logic_error.
    const DatabaseCharacterInfo& Get(std::int32_t ServerIndex) const;

    /// The first entry that is both playable and a starter, or null.
    const DatabaseCharacterInfo* FirstStarter() const;

private:
    // Built on first use; Puppies must not change after that.
    mutable std::map<std::int32_t, std::size_t> lookup;
    mutable bool lookupBuilt = false;
};

/// The game's puppies: indexes, names, texts, prices and flags. Sprites are
/// left empty for the content code that loads the art.
CharactersDatabase DefaultCharactersDatabase();

/// The game's puppies with their painted sprites: the default database
/// with every sprite field filled. Painted once, then shared.
std::shared_ptr<const CharactersDatabase> IllustratedCharactersDatabase();
} // namespace Pups
