#pragma once

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace Pups {
/// The gameplay camera: eases toward the player (or a temporary target on
/// top of it) within the current room's limits, every physics step.
class FollowCamera : public Engine::Component {
public:
    struct VolatileTarget {
        Engine::Handle<Engine::GameObject> Target;
        Engine::Vector3 ReachedPosition;
        std::function<void()> Callback;
        bool Reached = false;
    };

    Engine::Handle<Engine::GameObject> Target;
    Engine::Vector3 Offset;
    /// x: minimum x, y: minimum y, width: maximum x, height: maximum y
    /// (no maximum when 0 or less).
    Engine::Rect Bounds{0, 7, 0, 0};
    std::vector<VolatileTarget> VolatileTargets;
    Engine::Vector3 latestDestPosition;
    /// While it follows the player, the camera lets its middle come no closer
    /// than this to an edge of the view (world units): half the sprite, and
    /// one step of the fastest push (a stomp's bounce, 70 units a second),
    /// as the camera may step before the player does.
    float KeepInView = 4;
    /// How far ahead of the puppy, in its running direction, the camera
    /// looks (world units), and how quickly it swings over when the puppy
    /// turns (share of the way per second).
    float LookAhead = 0;
    float LookAheadEase = 1.5f;
    /// The part of the world the current room covers (x, y: its lower left
    /// corner; width, height: its size). When set, the view stays inside it,
    /// centred on an axis where the room is smaller than the view, so no
    /// void around a room is shown while there is room to show.
    Engine::Rect RoomArea{0, 0, 0, 0};

    /// The follow camera of the loaded scenes, or null.
    static FollowCamera* Main();

    void PushTarget(Engine::GameObject* target, std::function<void()> callback = {});
    void PopTarget();
    void Immediate();
    /// p + Offset, kept within Bounds (z untouched).
    Engine::Vector3 ClampedDestination(Engine::Vector3 p) const;
    Engine::Vector3 Clamp(Engine::Vector3 destination) const;
    /// `at`, moved as little as needed to keep the target KeepInView inside
    /// the view, then kept within Bounds.
    Engine::Vector3 KeptInView(Engine::Vector3 at) const;
    /// The look-ahead now (world units along x; negative looks left).
    float LookAheadNow() const { return lookAheadX; }

protected:
    void Awake() override;
    void FixedUpdate() override;

private:
    /// `d` moved so the view stays within RoomArea.
    Engine::Vector3 KeptInRoom(Engine::Vector3 d) const;
    void UpdateLookAhead(Engine::Vector3 targetAt);

    float lookAheadX = 0;
    std::optional<Engine::Vector3> lastTargetAt;
};

class ParallaxEffect;

/// Scrolls the background layers against the main camera's travel.
class ParallaxCamera : public Engine::Component {
public:
    static ParallaxCamera* Instance;
    std::optional<Engine::Vector3> CameraOriginalPosition;
    std::set<ParallaxEffect*> ActiveObjects;

    /// Places every active layer for the camera's position now.
    void Place(Engine::Vector3 cameraPosition);

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;
};

/// A background layer; 0 stands still, larger values follow the camera more.
class ParallaxEffect : public Engine::Component {
public:
    std::optional<Engine::Vector3> OriginalPosition;
    float ParallaxLayer = 1;

protected:
    void OnEnable() override;
    void OnDisable() override;
};
} // namespace Pups
