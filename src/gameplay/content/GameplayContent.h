#pragma once

#include "gameplay/content/PuppyArt.h"

namespace Pups
{
    /// How the puppy feels to play: the values the player template uses.
    struct PlayerTunables
    {
        static constexpr float Speed = 17.0f;            // units per second, about 3.3 tiles
        static constexpr float JumpHeight = 20.0f;       // with GravityMul 4: a 5-unit (one tile) hop
        static constexpr float GravityMul = 4.0f;
        static constexpr float SlideFriction = 0.3f;
        // Taller than four radii, so a side contact lies above or below the
        // centre by more than it lies beside it: what the wall grip needs.
        static constexpr float ControllerRadius = 0.9f;
        static constexpr float ControllerHeight = 4.0f;
        static constexpr float SkinWidth = 0.02f;
        static constexpr int MaxHealth = 3;
        static constexpr float CameraSize = 13.0f;       // half the visible height, units
        static constexpr float CameraOffsetY = 3.0f;
        static constexpr float CameraOffsetZ = -10.0f;
    };

    /// Registers the gameplay object templates ("LocalBunnyPlayer",
    /// "PlayerSkull", "DeathParticles", "JumpPuff", "GameplayControls",
    /// "FollowCamera") and paints the puppies. Safe to call again.
    void RegisterGameplayContent();
}
