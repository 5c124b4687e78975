#pragma once

#include <memory>

#include "gameplay/DatabaseCharacterInfo.h"
#include "platform/art/Bitmap.h"

namespace Pups {
/// Pixels per world unit of every puppy sprite.
inline constexpr float PUPPY_PIXELS_PER_UNIT = 9;

/// The look the puppy templates are made with, before the profile's puppy is
/// applied: the puppy of server index 1. Painted once, then shared.
const DatabaseCharacterInfo& TemplatePuppy();

/// Fills one puppy's head and body sequences, preview, icon and skull
/// from its server index (unknown indexes get a plain brown puppy).
void PaintPuppy(DatabaseCharacterInfo& puppy);

/// The puppy standing, head on body, `scale` times its sprite size.
Engine::Bitmap PuppyPortrait(std::int32_t serverIndex, int scale);
} // namespace Pups
