#pragma once

#include "platform/art/PixelFont.h"

namespace Pups {
/// The game's pixel font for short texts among the pixel art (titles,
/// labels, counters): letters, digits, the punctuation of the game's
/// texts and the Italian accented letters. Painted once, then shared.
const Engine::Art::PixelFont& GameFont();
} // namespace Pups
