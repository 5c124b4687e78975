#pragma once

#include <vector>

#include "platform/picture/Sprite.h"

namespace Engine::SandboxArt {

/// A puppy facing right, 32 x 32 pixels, pivot at its feet.
/// `frame` 0..3 moves the legs for a run cycle.
Bitmap PaintPuppy(int frame, const Color& fur);
std::vector<SpritePtr> PuppyRun(const Color& fur);
/// A 32 x 32 earth tile, grass-topped for the surface row.
SpritePtr GroundTile(bool surface = true);
/// A rounded panel for buttons and boxes, white so a tint colours it.
SpritePtr RoundedPanel();
/// A red apple for particles and the radial fill.
SpritePtr Apple();
/// A soft round spark for particles.
SpritePtr Spark();

} // namespace Engine::SandboxArt
