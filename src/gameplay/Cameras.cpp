/*
 * Two camera systems live here. Each physics step FollowCamera picks a destination from its own
 * target or from the top of the VolatileTargets stack, limits it with Clamp, eases toward it and,
 * when no pushed target is in charge, lets KeptInView pull the result back so the player stays on
 * screen. ParallaxCamera then shifts the registered ParallaxEffect layers in LateUpdate, from the
 * main camera's position at that time. Layers register through the static Instance when enabled,
 * and ParallaxCamera::Awake gathers those enabled before it existed.
 */
#include "gameplay/Cameras.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/picture/Camera.h"

namespace Pups {
ParallaxCamera* ParallaxCamera::Instance = nullptr;

FollowCamera* FollowCamera::Main() { return Engine::FindObjectOfType<FollowCamera>(); }

void FollowCamera::Awake() { latestDestPosition = GetTransform().Position(); }

void FollowCamera::PushTarget(Engine::GameObject* target, std::function<void()> callback) {
    VolatileTarget v;
    v.Target = target;
    v.Callback = std::move(callback);
    VolatileTargets.push_back(std::move(v));
}

void FollowCamera::PopTarget() {
    if (!VolatileTargets.empty()) VolatileTargets.pop_back();
}

Engine::Vector3 FollowCamera::Clamp(Engine::Vector3 d) const {
    // With the default Bounds of {0, 7, 0, 0}, x is held at 0 or more and y at 7 or more, with no
    // maximum. KeptInRoom runs last, so the room wins where the two limits disagree.
    if (d.y < Bounds.y) d.y = Bounds.y;
    if (d.y > Bounds.height && Bounds.height > 0) d.y = Bounds.height;
    if (d.x < Bounds.x) d.x = Bounds.x;
    if (d.x > Bounds.width && Bounds.width > 0) d.x = Bounds.width;
    return KeptInRoom(d);
}

Engine::Vector3 FollowCamera::KeptInRoom(Engine::Vector3 d) const {
    auto* camera = GetComponent<Engine::Camera>();
    if (!camera || RoomArea.width <= 0 || RoomArea.height <= 0) return d;
    const Engine::Rect view = Engine::OrthoProjection{{d.x, d.y}, camera->OrthographicSize}.VisibleWorld();
    auto keep = [](float at, float halfView, float low, float size) {
        // Returning the middle here also keeps the range below valid, as std::clamp needs low <=
        // high. In a room from 0 to 40, a view 20 wide may centre from 10 to 30; in a room 16 wide
        // it sits at 8.
        if (2 * halfView >= size) return low + size / 2;
        return std::clamp(at, low + halfView, low + size - halfView);
    };
    d.x = keep(d.x, view.width / 2, RoomArea.x, RoomArea.width);
    d.y = keep(d.y, view.height / 2, RoomArea.y, RoomArea.height);
    return d;
}

Engine::Vector3 FollowCamera::ClampedDestination(Engine::Vector3 p) const { return Clamp(p + Offset); }

void FollowCamera::Immediate() {
    auto* target = Target.Get();
    if (!target) return;
    // The old look-ahead and position are dropped, or the next step would read a teleport as a
    // very fast run.
    lookAheadX = 0;
    lastTargetAt.reset();
    latestDestPosition = ClampedDestination(target->transform.Position());
    GetTransform().SetPosition(latestDestPosition);
}

void FollowCamera::UpdateLookAhead(Engine::Vector3 at) {
    const float dt = Engine::Time::DeltaTime();
    if (lastTargetAt && dt > 0) {
        // Swing over only on a real run: a nudge or a wall grip keeps the side it had.
        const float speed = (at.x - lastTargetAt->x) / dt;
        constexpr float RUNNING = 2.0f;
        // Between -2 and 2 units a second the goal is the present value, so the look-ahead holds
        // still.
        float goal = lookAheadX;
        if (speed > RUNNING) goal = LookAhead;
        if (speed < -RUNNING) goal = -LookAhead;
        lookAheadX += (goal - lookAheadX) * Engine::Mathf::Clamp01(LookAheadEase * dt);
    }
    lastTargetAt = at;
}

Engine::Vector3 FollowCamera::KeptInView(Engine::Vector3 at) const {
    auto* target = Target.Get();
    auto* camera = GetComponent<Engine::Camera>();
    if (!target || !camera) return at;
    // The ease lags a tenth of the player's speed behind it: a long fall or
    // a hard push would carry the puppy off the screen.
    const Engine::Rect view = Engine::OrthoProjection{{at.x, at.y}, camera->OrthographicSize}.VisibleWorld();
    const Engine::Vector3 p = target->transform.Position();
    // A view half 10 wide with a margin of 4 lets the camera sit up to 6 from the target. A margin
    // larger than the half view gives 0, which centres the target.
    const float halfW = std::max(0.0f, view.width / 2 - KeepInView);
    const float halfH = std::max(0.0f, view.height / 2 - KeepInView);
    at.x = std::clamp(at.x, p.x - halfW, p.x + halfW);
    at.y = std::clamp(at.y, p.y - halfH, p.y + halfH);
    return Clamp(at);
}

void FollowCamera::FixedUpdate() {
    if (auto* target = Target.Get()) {
        UpdateLookAhead(target->transform.Position());
        latestDestPosition = target->transform.Position() + Offset + Engine::Vector3{lookAheadX, 0, 0};
    }
    // The pointer stays valid only while the vector is unchanged, so the callback, which may
    // change it, comes after its last use.
    VolatileTarget* top = VolatileTargets.empty() ? nullptr : &VolatileTargets.back();
    if (top) {
        // Once reached, the stored position is used, so the view stays put even if the target
        // moves or is destroyed.
        if (top->Reached)
            latestDestPosition = top->ReachedPosition + Offset;
        else if (auto* t = top->Target.Get())
            latestDestPosition = t->transform.Position() + Offset;
    }
    latestDestPosition = Clamp(latestDestPosition);
    // At a step of 0.02 s the camera covers 20% of the remaining way to the player, but 2% to a
    // pushed target, which gives a slow pan.
    const float k = top ? 1.0f : 10.0f;
    const Engine::Vector3 now = Engine::Vector3::Lerp(GetTransform().Position(), latestDestPosition,
                                                      Engine::Mathf::Clamp01(k * Engine::Time::DeltaTime()));
    GetTransform().SetPosition(top ? now : KeptInView(now));
    // The distance is measured to the clamped destination, so a target beyond the limits can still
    // be reached. Reached is set before the callback, which therefore runs once per push.
    if (top && !top->Reached && Engine::Vector3::Distance(now, latestDestPosition) <= 0.1f) {
        top->Reached = true;
        if (auto* t = top->Target.Get()) top->ReachedPosition = t->transform.Position();
        // The callback may push or pop targets: run a copy.
        if (auto callback = top->Callback) callback();
    }
}

void ParallaxCamera::Awake() {
    if (Instance && Instance != this) {
        Engine::Destroy(this);
        return;
    }
    Instance = this;
    for (auto* effect : Engine::FindObjectsOfType<ParallaxEffect>())
        if (effect->IsActiveAndEnabled()) ActiveObjects.insert(effect);
}

void ParallaxCamera::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void ParallaxCamera::LateUpdate() {
    if (Instance != this) return;
    auto* camera = Engine::Camera::Main();
    if (!camera) return;
    Place(camera->GetTransform().Position());
}

void ParallaxCamera::Place(Engine::Vector3 c) {
    // The first placement fixes the reference point for camera travel.
    if (!CameraOriginalPosition) CameraOriginalPosition = c;
    const Engine::Vector3 c0 = *CameraOriginalPosition;
    for (auto* effect : ActiveObjects) {
        if (!effect->OriginalPosition) continue;
        const Engine::Vector3 o = *effect->OriginalPosition;
        // Computed from the original position, so no error builds up over frames. A layer 2 object
        // at x 10 with the camera 100 along goes to 10 + 90 * 0.07 = 16.3.
        effect->GetTransform().SetPosition({o.x + (c.x - c0.x - o.x) * 0.035f * effect->ParallaxLayer, o.y, o.z});
    }
}

void ParallaxEffect::OnEnable() {
    // Taken once: on a later enable the layer may already be shifted, and that must not become its
    // origin.
    if (!OriginalPosition) OriginalPosition = GetTransform().Position();
    if (ParallaxCamera::Instance) ParallaxCamera::Instance->ActiveObjects.insert(this);
}

void ParallaxEffect::OnDisable() {
    if (ParallaxCamera::Instance) ParallaxCamera::Instance->ActiveObjects.erase(this);
}
} // namespace Pups
