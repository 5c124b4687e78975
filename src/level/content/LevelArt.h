#pragma once

#include <vector>

#include "platform/picture/Sprite.h"

namespace Pups::LevelArt {
/// Pixels per world unit of the dungeon's art: a 32-pixel tile is one 5.12-unit cell.
inline constexpr float PIXELS_PER_UNIT = 32 / 5.12f;

/// Every painted sprite of the dungeon, made once on first use.
struct Sprites {
    Engine::SpritePtr Floor, Ceiling, LeftWall, RightWall;
    /// Named by where they stand on screen.
    Engine::SpritePtr CornerUpperLeft, CornerUpperRight, CornerLowerLeft, CornerLowerRight;
    /// A side doorway, two cells tall (the door cell and the opened cell above).
    Engine::SpritePtr SideDoorLeft, SideDoorRight;
    Engine::SpritePtr FloorHatch, CeilingHole;
    /// The exit: locked door, opened door, the daylight behind it.
    Engine::SpritePtr ExitDoorLocked, ExitDoorOpen, ExitDaylight;
    /// Platform pieces: one cell, two cells, the end cap, the wall bracket.
    Engine::SpritePtr PlankStart, Plank, PlankDouble, PlankEnd, PlankBracket;
    /// Whole planks of one to three cells.
    std::vector<Engine::SpritePtr> Planks;
    Engine::SpritePtr SpawnRune;
    /// The teleport log standing in its floor hole.
    Engine::SpritePtr Log;
    /// One look of a room's background: the far wall, and the near
    /// pillars (none in an open hall) with or without torches on them.
    struct Backdrop {
        Engine::SpritePtr Wall, Pillar;
        bool Torches = true;
    };
    /// At least four; a room shows one, chosen from the dungeon's seed.
    std::vector<Backdrop> Backdrops;
    /// The torch's flame, frame by frame.
    std::vector<Engine::SpritePtr> TorchFrames;
    /// Solid rock around a room, four cells square.
    Engine::SpritePtr Rock;
    /// Loading overlay and transition curtain.
    Engine::SpritePtr LoadingPanel, LoadingBarFrame, LoadingBarFill, PawPrint, Curtain;
};

const Sprites& Get();
} // namespace Pups::LevelArt
