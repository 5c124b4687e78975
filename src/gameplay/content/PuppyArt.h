#pragma once

#include <memory>

#include "game/CharactersDatabase.h"
#include "platform/art/Bitmap.h"

namespace Pups {
/// Pixels per world unit of every puppy sprite.
inline constexpr float PUPPY_PIXELS_PER_UNIT = 9;

/// The game's puppies with their painted sprites: the default database
/// with every sprite field filled. Painted once, then shared.
std::shared_ptr<const CharactersDatabase> IllustratedCharactersDatabase();

/// Fills one puppy's head and body sequences, preview, icon and skull
/// from its server index (unknown indexes get a plain brown puppy).
void PaintPuppy(DatabaseCharacterInfo& puppy);

/// The puppy standing, head on body, `scale` times its sprite size.
Engine::Bitmap PuppyPortrait(std::int32_t serverIndex, int scale);
} // namespace Pups
