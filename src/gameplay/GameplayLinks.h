#pragma once

// What gameplay needs from the pieces built around it (the session, the
// dungeon tiles, enemies, power-ups). They implement these small interfaces
// on their components, so the actors find them with GetComponent without
// depending on those libraries.

#include <string>

#include "platform/core/Component.h"

namespace Pups {
class LocalBunnyPlayer;

/// The run that owns the local player (the game session implements it).
class IGameSession {
public:
    virtual ~IGameSession() = default;
    /// The player of this run, or null before it exists.
    virtual LocalBunnyPlayer* SessionPlayer() const = 0;
};

/// A dungeon tile in the scene, as the wall grip sees it.
class IDungeonTileSurface {
public:
    virtual ~IDungeonTileSurface() = default;
    /// "Wall" for side walls, else the tile kind's name.
    virtual const std::string& SurfaceTileType() const = 0;
    virtual bool SurfaceGrippable() const = 0;
};

/// Something the player's controller may run into that reacts to it (enemies).
class IPlayerContactReceiver {
public:
    virtual ~IPlayerContactReceiver() = default;
    virtual void OnPlayerControllerHit(LocalBunnyPlayer& player) = 0;
};

/// A power-up a puppy carries and fires with the action button.
class AbstractPowerUp : public Engine::Component {
public:
    virtual void TryTriggerPower(LocalBunnyPlayer& player) = 0;
};
} // namespace Pups
