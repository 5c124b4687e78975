#pragma once

#include "gameplay/content/PuppyArt.h"
#include "platform/picture/Sprite.h"

namespace Pups {
/// How the puppy feels to play: the values the player template uses.
struct PlayerTunables {
    static constexpr float Speed = 17.0f; // units per second, about 3.3 tiles
    // A jump rises JumpHeight / GravityMul = 12.5 units (about 2.4 tiles) in
    // 0.8 s; with the air jump the puppy climbs ~25 units, enough for the
    // platform rows three tiles above the floor and the steps under doors.
    static constexpr float JumpHeight = 50.0f;
    static constexpr float GravityMul = 4.0f;
    static constexpr float SlideFriction = 0.3f;
    // Taller than four radii, so a side contact lies above or below the
    // centre by more than it lies beside it: what the wall grip needs.
    static constexpr float ControllerRadius = 0.9f;
    static constexpr float ControllerHeight = 4.0f;
    static constexpr float SkinWidth = 0.02f;
    static constexpr int MaxHealth = 3;
    // 57.6 units tall (11.25 tiles), 102 wide at 16:9: a one-cell room is
    // seen whole, so a hole in its ceiling shows from its floor, and at
    // 1920 x 1080 every art pixel of a tile is 3 x 3 screen pixels. The
    // offset keeps more of a tall room above the puppy than below it, and
    // the look-ahead shows where it runs to.
    static constexpr float CameraSize = 28.8f;
    static constexpr float CameraOffsetY = 6.0f;
    static constexpr float CameraLookAhead = 12.0f;
    static constexpr float CameraOffsetZ = -10.0f;
};

/// The HUD's apple pictures, for the windows that show the run's apples too.
Engine::SpritePtr AppleCounterIcon(bool golden);

/// Registers the gameplay object templates ("LocalBunnyPlayer",
/// "PlayerSkull", "DeathParticles", "JumpPuff", "GameplayControls",
/// "FollowCamera") and paints the puppies. Safe to call again.
void RegisterGameplayContent();
} // namespace Pups
