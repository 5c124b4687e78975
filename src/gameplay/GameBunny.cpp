/*
 * Moves an actor by two velocities: PhyMovement, which gravity builds up, and ExternalForce, which
 * fades by itself. ApplyGravity hands their sum to the character controller, whose contacts come
 * back through OnControllerColliderHit and may start a wall grip in the middle of the move.
 * UpdateAnimation then derives the motion state from the controller's velocity and switches the
 * foot and head colliders. Being dead is not stored separately: it is read from the renderer, so
 * Killed and CompleteRespawn change it through SetRenderersEnabled.
 */
#include "gameplay/GameBunny.h"

#include <algorithm>
#include <cmath>

#include "gameplay/BixAnimator.h"
#include "gameplay/GameplayLinks.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/picture/SpriteRenderer.h"

namespace Pups {
const char* ToString(PlayerStateEnum state) {
    switch (state) {
    case PlayerStateEnum::OnTheGround: return "OnTheGround";
    case PlayerStateEnum::Rising: return "Rising";
    case PlayerStateEnum::Falling: return "Falling";
    case PlayerStateEnum::Gripped: return "Gripped";
    }
    return "";
}

const Engine::MessageTable& GameBunny::Messages() {
    // Chained to the base's table. The strings must match those passed to SendMessage in
    // ApplyDamage and to Invoke in Respawn.
    static const auto table = Engine::MessageTable::Of<GameBunny>(GameBasePlayer::Messages(),
                                                                  {
                                                                      {"CompleteRespawn", &GameBunny::CompleteRespawn},
                                                                      {"OnMakeAttack", &GameBunny::OnMakeAttack},
                                                                  });
    return table;
}

Engine::Vector3 GameBunny::WorldGravity() {
    return Engine::PhysicsWorld::TryGet() ? Engine::Physics::Gravity() : Engine::Vector3{0, -9.81f, 0};
}

void GameBunny::Awake() { Create(); }

void GameBunny::Create() {
    CharacterController = GetComponent<Engine::CharacterController>();
    // The controller, foot and head overlap on one body; without these pairs ignored, the actor
    // would collide with itself.
    if (CharacterController && FootCollider) Engine::Physics::IgnoreCollision(CharacterController, FootCollider);
    if (CharacterController && HeadCollider) Engine::Physics::IgnoreCollision(CharacterController, HeadCollider);
    if (FootCollider && HeadCollider) Engine::Physics::IgnoreCollision(FootCollider, HeadCollider);
}

Engine::Vector3 GameBunny::Position() const { return GetTransform().Position(); }

void GameBunny::SetFacingLeft(bool left) {
    if (BixAnimator) {
        BixAnimator->SetFlipX(left);
    } else if (auto* r = GetComponent<Engine::SpriteRenderer>()) {
        r->FlipX = left;
    }
}

bool GameBunny::FacingLeft() const {
    if (BixAnimator) return BixAnimator->GetFlipX();
    auto* r = GetComponent<Engine::SpriteRenderer>();
    return r && r->FlipX;
}

void GameBunny::WarpTo(Engine::Vector3 position) {
    // Goes first, since letting go sets the Falling state and runs OnStopGrip; any speed that hook
    // adds is cleared below.
    StopGrip();
    GetTransform().SetPosition(position);
    PhyMovement = {};
    ExternalForce = {};
}

void GameBunny::ClearMovement(bool forcesToo) {
    PhyMovement = {};
    if (forcesToo) ExternalForce = {};
}

// Direction 2 stands for letting go, and the point is not read then. Without a held grip the call
// does nothing.
void GameBunny::StopGrip() { GripToPoint(GripPosition.value_or(Engine::Vector3{}), 2, false); }

void GameBunny::AddExternalForce(Engine::Vector2 Force) { ExternalForce += Force; }

// Despite the name this is a speed: 50 units a second upward, fading in ApplyGravity. At a step of
// 0.02 s it loses a tenth each time: 50, 45, 40.5.
void GameBunny::SmallJump() { ExternalForce += Engine::Vector2{0, 50}; }

bool GameBunny::EnterSafeArea(Engine::GameObject* area) {
    // An area destroyed while the actor was inside never says goodbye.
    std::erase_if(safeAreas, [](const auto& h) { return !h.Get(); });
    // An area is listed once however often it is entered, so a single exit is enough to leave it.
    if (!area || std::any_of(safeAreas.begin(), safeAreas.end(), [&](const auto& h) { return h.Get() == area; }))
        return false;
    safeAreas.emplace_back(area);
    Engine::Log::Message(Name() + " entra dalla safe area " + area->Name());
    return true;
}

bool GameBunny::ExitSafeArea(Engine::GameObject* area) {
    std::erase_if(safeAreas, [](const auto& h) { return !h.Get(); });
    const auto found =
        std::find_if(safeAreas.begin(), safeAreas.end(), [&](const auto& h) { return area && h.Get() == area; });
    if (found == safeAreas.end()) return false;
    safeAreas.erase(found);
    Engine::Log::Message(Name() + " esce dalla safe area " + area->Name());
    return true;
}

bool GameBunny::InsideSafeArea() const {
    // Being const, this cannot prune destroyed areas, so it skips their empty handles instead.
    return std::any_of(safeAreas.begin(), safeAreas.end(), [](const auto& h) { return h.Get() != nullptr; });
}

bool GameBunny::IsHittable() const {
    if (InsideSafeArea()) return false;
    if (Engine::Time::GameTime() < InvicibileUntil) return false;
    return !IsDead();
}

bool GameBunny::IsDead() const {
    // Hiding the sprite for any other reason would also make the actor count as dead. With neither
    // animator nor renderer it counts as alive.
    if (BixAnimator) return !BixAnimator->IsSpriteEnabled();
    auto* r = GetComponent<Engine::SpriteRenderer>();
    return r && !r->Enabled();
}

void GameBunny::SetPowerUp(AbstractPowerUp* powerUp) { PowerUp = powerUp; }

void GameBunny::SetRenderersEnabled(bool enabled) {
    if (BixAnimator) {
        if (enabled)
            BixAnimator->EnableRenderer();
        else
            BixAnimator->DisableRenderer();
    } else if (auto* r = GetComponent<Engine::SpriteRenderer>()) {
        r->SetEnabled(enabled);
    }
}

void GameBunny::Respawn(float RespawnInSec, double InvincibleUntil) {
    // An absolute moment on the game clock, set at once, so a respawn delay uses up part of the
    // protection.
    InvicibileUntil = InvincibleUntil;
    if (RespawnInSec == 0)
        CompleteRespawn();
    else
        Invoke("CompleteRespawn", RespawnInSec);
}

void GameBunny::CompleteRespawn() {
    const auto points = Engine::GameObject::FindGameObjectsWithTag("Respawn");
    if (points.empty()) {
        Engine::Log::Error("CompleteRespawn: no object tagged Respawn in the scene");
        return;
    }
    const int n = static_cast<int>(points.size());
    // The remainder keeps the index in range even for a random value of 1. With 4 points, 0.6
    // gives floor(7.2) = 7, and 7 % 4 = 3.
    const int index = static_cast<int>(std::floor(Engine::Random::Value() * 3.0f * float(n))) % n;
    WarpTo(points[static_cast<std::size_t>(index)]->transform.Position());
    // This is what brings the actor back to life for IsDead and IsHittable.
    SetRenderersEnabled(true);
    CurrentPlayerState = PlayerStateEnum::OnTheGround;
    if (CharacterController) CharacterController->SetEnabled(true);
}

void GameBunny::GripToPoint(Engine::Vector3 point, std::uint8_t Direction, bool) {
    const double now = Engine::Time::GameTime();
    if (Direction == 0 || Direction == 1) {
        // Both speeds go, or the leftover motion would carry the body off the wall it has just
        // caught.
        PhyMovement = {};
        ExternalForce = {};
        GripPosition = point;
        GripDirection = Direction;
        CurrentPlayerState = PlayerStateEnum::Gripped;
        GripStartsAt = now;
        // Counted from the start of the grip: letting go after 0.05 s leaves 0.15 s in which no
        // wall can be caught.
        GripCooldownUntil = now + 0.2;
        // The actor looks away from the wall: one on the right turns it left.
        SetFacingLeft(Direction == 1);
        OnStartGrip();
        return;
    }
    // Letting go twice is harmless: OnStopGrip runs only if a grip was held.
    if (!GripPosition) return;
    GripStartsAt = 0;
    CurrentPlayerState = PlayerStateEnum::Falling;
    GripPosition.reset();
    OnStopGrip();
}

void GameBunny::ApplyGravity() {
    const float dt = Engine::Time::FixedDeltaTime();
    const Engine::Vector3 g = WorldGravity();
    const bool gripped = CurrentPlayerState == PlayerStateEnum::Gripped;
    // At 0.02 s a step adds 4 * -9.81 * 0.02, about -0.78. From -31.5 the fall stops at -32. A
    // body already at -40, faster than the limit, stays at -40: the cap stops gravity adding speed
    // but does not brake.
    if (!gripped)
        PhyMovement.y = std::max(PhyMovement.y + GravityMul * g.y * dt, std::min(PhyMovement.y, -MaxFallSpeed));
    if (!CharacterController || !CharacterController->Enabled()) return;

    // IsGrounded and the normal are those left by the previous step, as this step's contacts
    // arrive during Move.
    if (!IsGrounded && !gripped) {
        const Engine::Vector3 n = groundHitNormal;
        const float f = slideFriction;
        // Pushes away from a slope or wall, more strongly the steeper it is. A level normal adds
        // nothing; a wall normal of (1, 0) with friction 0.3 adds 0.7 a step.
        PhyMovement.x += (1 - n.y) * n.x * (1 - f);
        PhyMovement.y += (1 - f) * (1 - n.y) * n.z;
    }

    // Contacts run OnControllerColliderHit inside this call, so PhyMovement, the normal and the
    // state may differ afterwards, while the local gripped flag keeps its old value.
    const Engine::CollisionFlags flags = CharacterController->Move(
        {dt * PhyMovement.x + dt * ExternalForce.x, dt * PhyMovement.y + dt * ExternalForce.y, 0});

    ExternalForce = Engine::Vector2::Lerp(ExternalForce, {}, Engine::Mathf::Clamp01(dt * 5));

    Engine::Vector3 p = GetTransform().Position();
    // Play is in the xy plane; any depth picked up from a contact is removed here.
    if (p.z != 0) GetTransform().SetPosition({p.x, p.y, 0});

    // Without this, the actor would stay pressed to a ceiling until gravity had used up its upward
    // speed.
    if (Engine::Any(flags, Engine::CollisionFlags::Above) && PhyMovement.y > 0) {
        PhyMovement.y = 0;
        if (ExternalForce.y > 0) ExternalForce.y = 0;
    }
    // Fades over several steps rather than stopping dead: 5, 2.5, 1.25, 0.625, and from there it
    // is left alone.
    if (Engine::Any(flags, Engine::CollisionFlags::Sides) && std::fabs(PhyMovement.x) > 1) PhyMovement.x *= 0.5f;

    // The angle to a zero normal (nothing touched yet) counts as level ground.
    const float m = groundHitNormal.Magnitude();
    // Here slideFriction is compared as an angle in degrees. The clamp keeps rounding from passing
    // acos a value outside -1 to 1, which would give NaN.
    const float angle =
        m > Engine::Mathf::EPSILON
            ? std::acos(Engine::Mathf::Clamp(groundHitNormal.y / m, -1.0f, 1.0f)) * Engine::Mathf::RAD_TO_DEG
            : 0.0f;
    IsGrounded = angle <= slideFriction;
}

void GameBunny::OnControllerColliderHit(const Engine::ControllerColliderHit& hit) {
    if (!hit.collider) return;
    // Stored before the grip tests, so ground contacts count for actors that cannot grip too.
    if (dynamic_cast<Engine::BoxCollider*>(hit.collider)) groundHitNormal = hit.normal;

    if (!CanGrip || !hit.gameObject || hit.gameObject->Tag() != "World") return;
    const double now = Engine::Time::GameTime();
    if (now < GripCooldownUntil) return;
    // A body that is barely rising or falling, such as one walking into a wall, does not grip.
    if (std::fabs(PhyMovement.y) <= 1) return;
    const Engine::Vector3 own = Position();
    const Engine::Vector3 point = LeadingContactPoint(hit);
    const float dx = std::fabs(own.x - point.x);
    const float dy = std::fabs(own.y - point.y);
    // The contact must lie to the side, and further up or down than sideways. With a radius of 0.5
    // and a straight half of 1, a wall gives 0.5 and 1 and passes; a floor straight below gives 0
    // across and fails.
    if (!(dx > 0.1f && dx < dy)) return;
    if (!IsGrippableWall(hit.gameObject)) return;

    const Engine::Bounds b = hit.collider->GetBounds();
    const bool wallOnRight = point.x > own.x;
    // The near face of the wall's box is used, not the contact point, which need not lie exactly
    // on it.
    const float gripX = wallOnRight ? b.Min().x : b.Max().x;
    GripToPoint({gripX, own.y, own.z}, wallOnRight ? 1 : 0, false);
}

bool GameBunny::IsGrippableWall(const Engine::GameObject* object) {
    if (!object || object->Tag() != "World") return false;
    const auto* tile = object->GetComponent<IDungeonTileSurface>();
    return tile && tile->SurfaceTileType() == "Wall" && tile->SurfaceGrippable();
}

bool GameBunny::GripWallBeside() const {
    if (!CharacterController || CurrentPlayerState != PlayerStateEnum::Gripped) return false;
    // A thin box against the straight side of the capsule, reaching a
    // little past the gap the controller keeps to what it rests on.
    constexpr float REACH = 0.25f;
    const Engine::Bounds body = CharacterController->GetBounds();
    const float radius = CharacterController->Radius();
    // The minimum keeps the box from going flat when the capsule is hardly taller than it is wide.
    const float half = std::max(0.05f, CharacterController->Height() / 2 - radius);
    const float side = GripDirection == 1 ? 1.0f : -1.0f;
    // With a radius of 0.5 the box spans 0.5 to 0.75 from the middle of the body.
    const Engine::Vector3 center{body.center.x + side * (radius + REACH / 2), body.center.y, body.center.z};
    for (Engine::Collider* c :
         Engine::Physics::OverlapBox(center, {REACH / 2, half, 0.5f}, Engine::Quaternion::Identity(),
                                     Engine::ALL_LAYERS, Engine::QueryTriggerInteraction::Ignore))
        if (c != CharacterController && IsGrippableWall(&c->Object())) return true;
    return false;
}

Engine::Vector3 GameBunny::LeadingContactPoint(const Engine::ControllerColliderHit& hit) const {
    // The solver reports the middle of a flat contact. A capsule sliding
    // down (or up) a wall first meets it at the end of its straight side
    // in the direction it moves, so that is the point the grip test reads.
    Engine::Vector3 p = hit.point;
    const auto* cc = hit.controller;
    // Contacts that are not mainly sideways, such as floors and ceilings, keep the reported point.
    if (!cc || !hit.collider || std::fabs(hit.normal.x) < 0.7f) return p;
    const Engine::Vector3 own = Position();
    const float half = std::max(0.0f, cc->Height() / 2 - cc->Radius());
    const Engine::Bounds b = hit.collider->GetBounds();
    // The part of the straight side that the wall really covers. At y 10 with a half of 1 and a
    // wall from 0 to 10.5, that is 9 to 10.5, so a falling actor gets 9. With no overlap a rounded
    // end touched, and the reported point stands.
    const float low = std::max(own.y - half, b.Min().y);
    const float high = std::min(own.y + half, b.Max().y);
    if (low > high) return p;
    p.y = PhyMovement.y < 0 ? low : high;
    return p;
}

void GameBunny::UpdateAnimation() {
    const Engine::Vector3 v = CharacterController ? CharacterController->Velocity() : Engine::Vector3{};
    // At most one change a step. The band from -0.2 to 0.1 keeps small jitters from ending the
    // ground state, and a fall passes through OnTheGround before it can become a rise.
    switch (CurrentPlayerState) {
    case PlayerStateEnum::OnTheGround:
        if (v.y > 0.1f)
            CurrentPlayerState = PlayerStateEnum::Rising;
        else if (v.y < -0.2f)
            CurrentPlayerState = PlayerStateEnum::Falling;
        break;
    case PlayerStateEnum::Rising:
        if (v.y < 0) CurrentPlayerState = PlayerStateEnum::Falling;
        break;
    case PlayerStateEnum::Falling:
        if (v.y >= 0) CurrentPlayerState = PlayerStateEnum::OnTheGround;
        break;
    // Speed does not end a grip; that is left to GripToPoint.
    case PlayerStateEnum::Gripped: break;
    }
    if (BixAnimator) {
        BixAnimator->SetAnimationParams(Health, InvicibileUntil, v, CurrentPlayerState);
        // Near standstill the last side is kept, and a gripped actor keeps the side GripToPoint
        // chose.
        if (CurrentPlayerState != PlayerStateEnum::Gripped && std::fabs(v.x) > 0.1f) SetFacingLeft(v.x < 0);
    }
    const bool alive = !IsDead();
    // The feet collide only during a fall, so the foot box is off while standing or rising.
    if (FootCollider) FootCollider->SetEnabled(alive && v.y < -0.1f);
    if (HeadCollider) HeadCollider->SetEnabled(alive);
}

void GameBunny::Killed(Engine::GameObject* Sender) {
    GameBasePlayer::Killed(Sender);
    // Comes before the sprite is hidden, so OnExplosion listeners still find IsDead false.
    Explode();
    if (CharacterController) CharacterController->SetEnabled(false);
    // Without an animator its own sprite goes, so IsDead sees the death too.
    SetRenderersEnabled(false);
}

void GameBunny::CreatePuffSmokeEffect() {
    if (SmokePrefab) Engine::Instantiate(SmokePrefab, nullptr, Position());
}

void GameBunny::Explode() {
    const Engine::Vector3 p = Position();
    // The effects become siblings of the actor, not children, so they do not move or vanish with
    // it.
    Engine::GameObject* parent = Object().Parent();
    if (explosionParticlesPrefab) latestExplosionTransform = Engine::Instantiate(explosionParticlesPrefab, parent, p);
    if (SkullPrefab) {
        if (Engine::GameObject* skull = Engine::Instantiate(SkullPrefab, parent, p)) {
            if (BixAnimator && BixAnimator->Head)
                if (auto* r = skull->GetComponentInChildren<Engine::SpriteRenderer>())
                    r->Sprite = BixAnimator->Head->Skull;
            if (auto* body = skull->GetComponent<Engine::Rigidbody>())
                body->AddForceAtPosition({-15, 15, 0}, p + Engine::Vector3{1, -1, 0}, Engine::ForceMode::Impulse);
        }
    }
    // Raised last, so listeners can already read latestExplosionTransform.
    OnExplosion.Invoke();
}
} // namespace Pups
