#pragma once

// What gameplay needs from the pieces built around it (the session, the
// profile, the dungeon tiles, enemies, power-ups). They implement these small
// interfaces, so the actors reach them without depending on those libraries.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Component.h"

namespace Engine {
class Sprite;
}

namespace Pups {
class LocalBunnyPlayer;
struct DatabaseCharacterInfo;

/// The run that owns the local player (the game session implements it).
class IGameSession {
public:
    virtual ~IGameSession() = default;
    /// The player of this run, or null before it exists.
    virtual LocalBunnyPlayer* SessionPlayer() const = 0;
};

/// The stored profile as the local player reads it when it takes its look.
/// The profile lives above gameplay, so it registers itself here while it is
/// the one in charge; with none registered the puppy keeps the look it has.
class IPlayerProfile {
public:
    virtual ~IPlayerProfile() = default;
    virtual const std::string& ProfilePlayerName() const = 0;
    virtual std::int32_t ProfileCurrentPuppy() const = 0;
    /// The experience of the player's link to that puppy; 0 without a link.
    virtual std::int32_t ProfilePuppyExp(std::int32_t serverIndex) const = 0;
    /// The puppy's look from the character database, or null (after logging)
    /// when the database does not know it.
    virtual const DatabaseCharacterInfo* ProfilePuppyLook(std::int32_t serverIndex) const = 0;

    static IPlayerProfile* Registered() { return registered; }
    /// Null withdraws the one registered.
    static void Register(IPlayerProfile* profile) { registered = profile; }

private:
    inline static IPlayerProfile* registered = nullptr;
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

/// The screen that shows a puppy freed from a cage. The menus build it; the
/// run's UI keeps the one of its scene and the cage opens it through this.
class IUnlockedPupScreen {
public:
    virtual ~IUnlockedPupScreen() = default;
    virtual void OpenFor(std::int32_t puppyServerIndex) = 0;
};

/// A power-up a puppy carries and fires with the action button.
class AbstractPowerUp : public Engine::Component {
public:
    /// Shots from this many on never run out.
    static constexpr std::int32_t UNLIMITED_AMMO = 999;

    /// Shown on the action button while the puppy carries it.
    std::shared_ptr<const Engine::Sprite> ButtonImage;
    std::int32_t Ammo = 3;

    virtual void TryTriggerPower(LocalBunnyPlayer& player) = 0;
};
} // namespace Pups
