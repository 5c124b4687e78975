/*
 * Finds puppies by server index through a map from index to list position, built at the first
 * lookup.
 */
#include "game/CharactersDatabase.h"

#include "platform/core/Log.h"

namespace Pups {
const DatabaseCharacterInfo& CharactersDatabase::Get(std::int32_t ServerIndex) const {
    if (!lookupBuilt) {
        // Filled as a local map and moved over only when complete, so a duplicate index leaves the
        // lookup unbuilt and the next call throws again.
        std::map<std::int32_t, std::size_t> built;
        for (std::size_t i = 0; i < Puppies.size(); ++i)
            if (!built.emplace(Puppies[i].ServerIndex, i).second)
                throw std::logic_error("Two puppies share the server index " + std::to_string(Puppies[i].ServerIndex));
        lookup = std::move(built);
        lookupBuilt = true;
    }
    const auto found = lookup.find(ServerIndex);
    if (found == lookup.end()) {
        Engine::Log::Error("Cannot find puppy with " + std::to_string(ServerIndex));
        throw std::out_of_range("Cannot find puppy with " + std::to_string(ServerIndex));
    }
    return Puppies[found->second];
}

const DatabaseCharacterInfo* CharactersDatabase::FirstStarter() const {
    for (const auto& puppy : Puppies)
        if (puppy.IsPlayable && puppy.IsStarter) return &puppy;
    return nullptr;
}
} // namespace Pups
