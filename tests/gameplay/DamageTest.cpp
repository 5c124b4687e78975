// Health, hits, cures, invincibility, safe areas, death and respawn.
#include <gtest/gtest.h>

#include "GameplayWorld.h"
#include "gameplay/BixAnimator.h"
#include "gameplay/SoundEmitter.h"
#include "platform/anim/ParticleEmitter.h"
#include "platform/physics/Rigidbody.h"
#include "platform/picture/SpriteRenderer.h"

using namespace Pups;
using namespace Pups::Testing;

namespace {
// Creates a damage source in the active scene, so a GameplayWorld has to exist first. Its recorder
// counts the messages sent back to the attacker: one count for attacks, another for kills.
Engine::GameObject* Attacker(const char* name) {
    Engine::GameObject* o = Engine::SceneManager::GetActiveScene().CreateObject(name);
    o->AddComponent<MessageRecorder>();
    return o;
}
} // namespace

TEST(Damage, HitsAreCappedHealedAndKillOnce) {
    struct Case {
        const char* what;
        int health, max, amount;
        int expectHealth;
        bool expectDead;
    };
    // The new health is health minus amount, held between 0 and the maximum: 2 - (-5) = 7 is cut
    // to 3, and 2 - 7 = -5 is raised to 0. A cure is thus a hit with a negative amount.
    for (const Case c : {Case{"hit", 3, 3, 1, 2, false}, Case{"cure capped", 2, 3, -5, 3, false},
                         Case{"overkill", 2, 3, 7, 0, true}, Case{"exact kill", 1, 3, 1, 0, true}}) {
        // A new world for each case, because an accepted hit leaves the puppy invincible and would
        // spoil the next one.
        GameplayWorld w;
        w.player->Health = c.health;
        w.player->MaxHealth = c.max;
        int explosions = 0;
        // Counts explosions across both hits, so a second death would show up as 2.
        w.player->OnExplosion.AddListener([&] { ++explosions; });
        Engine::GameObject* enemy = Attacker("Boar");
        w.player->ApplyDamage(AttackDefinition::Physical(enemy, c.amount));
        EXPECT_EQ(w.player->Health, c.expectHealth) << c.what;
        EXPECT_EQ(w.player->IsDead(), c.expectDead) << c.what;
        EXPECT_EQ(explosions, c.expectDead ? 1 : 0) << c.what;
        EXPECT_EQ(enemy->GetComponent<MessageRecorder>()->Kills, c.expectDead ? 1 : 0) << c.what;
        // The attacker is told in all four cases, the cure included, while the kill count moves
        // just on death.
        EXPECT_EQ(enemy->GetComponent<MessageRecorder>()->Attacks, 1) << c.what;
        if (c.expectDead) {
            EXPECT_FALSE(w.player->CharacterController->Enabled());
            // Dead: further hits are refused, nothing explodes twice.
            w.player->ApplyDamage(AttackDefinition::Physical(enemy, 1));
            EXPECT_EQ(w.player->Health, 0);
            EXPECT_EQ(explosions, 1);
            EXPECT_NE(Engine::GameObject::Find("DeathParticles"), nullptr);
            EXPECT_NE(Engine::GameObject::Find("PlayerSkull"), nullptr);
        }
    }
}

TEST(Damage, AcceptedHitKnocksBackBlinksFlashesAndSounds) {
    GameplayWorld w;
    // Fixes the facing to the right, which makes the push negative along x. The upward 50 goes
    // with it.
    w.player->SetFacingLeft(false);
    w.player->ApplyDamage(AttackDefinition::Physical(Attacker("Boar"), 1));
    EXPECT_EQ(w.player->Health, 2);
    // The force is read before any frame runs, while it still has the value the hit gave it.
    EXPECT_FLOAT_EQ(w.player->ExternalForce.x, -50) << "pushed away from where it faces";
    EXPECT_FLOAT_EQ(w.player->ExternalForce.y, 50);
    EXPECT_TRUE(w.player->BixAnimator->IsBlinking());
    // InvicibileUntil holds an absolute game time, so the three seconds are added to the clock and
    // not stored as a duration.
    EXPECT_NEAR(w.player->InvicibileUntil, Engine::Time::GameTime() + 3, 1e-6);
    EXPECT_EQ(w.player->AudioSFX->LastPlayed(), w.player->AudioContainer->OnHitDefault);
    EXPECT_TRUE(w.player->isFlashing);
    EXPECT_GT(w.player->BloodHit->ParticleCount(), 9);
    w.Frames(80);
    EXPECT_FALSE(w.player->isFlashing) << "the flash fades out within a second or so";
    EXPECT_FALSE(w.player->BixAnimator->IsBlinking());
}

TEST(Damage, AxeNamesInAnyCaseSoundTheSlash) {
    // The first two names contain "ascia" in different cases and get the slash sound. The last one
    // does not contain it and gets the ordinary sound, so the match is on that word and not on its
    // meaning.
    for (const char* name : {"TrappolaAscia", "ASCIA_big", "axe"}) {
        // A fresh world again: in the same one the second hit would be refused and would make no
        // sound.
        GameplayWorld w;
        w.player->ApplyDamage(AttackDefinition::Physical(Attacker(name), 1));
        const bool slash = std::string(name) != "axe";
        EXPECT_EQ(w.player->AudioSFX->LastPlayed(),
                  slash ? w.player->AudioContainer->OnHitBySlash : w.player->AudioContainer->OnHitDefault)
            << name;
    }
}

TEST(Damage, InvincibleRefusesHitsButTakesCuresAndTellsTheAttacker) {
    GameplayWorld w;
    Engine::GameObject* enemy = Attacker("Boar");
    w.player->ApplyDamage(AttackDefinition::Physical(enemy, 1));
    ASSERT_EQ(w.player->Health, 2);
    w.Frames(60); // past the flash and the push, still invincible
    // Cleared so that a zero after the refused hit means no new push, and not one that had already
    // worn off.
    w.player->ExternalForce = {};
    w.player->AudioSFX->PlayOneShot(nullptr);
    // The baseline is read after the null clip is played; the refused hit must leave it as it is.
    const auto soundBefore = w.player->AudioSFX->LastPlayed();

    w.player->ApplyDamage(AttackDefinition::Physical(enemy, 1));
    EXPECT_EQ(w.player->Health, 2);
    EXPECT_EQ(w.player->ExternalForce, Engine::Vector2{});
    EXPECT_FALSE(w.player->isFlashing);
    EXPECT_EQ(w.player->AudioSFX->LastPlayed(), soundBefore);
    // The attacker's count goes up before or regardless of whether the hit is accepted, so Attacks
    // cannot be taken as damage dealt.
    EXPECT_EQ(enemy->GetComponent<MessageRecorder>()->Attacks, 2) << "a refused hit still reaches the attacker";

    w.player->ApplyDamage(AttackDefinition::Physical(enemy, -1));
    EXPECT_EQ(w.player->Health, 3) << "a cure goes through invincibility";
    EXPECT_EQ(w.player->ExternalForce, Engine::Vector2{});

    // The 60 frames above and these 100 together must outlast the three seconds that began with
    // the first hit. The refused hit in between must not prolong them.
    w.Frames(100); // the 3 seconds are over
    w.player->ApplyDamage(AttackDefinition::Physical(enemy, 1));
    EXPECT_EQ(w.player->Health, 2);
}

// The puppy is shielded while at least one area holds it. Entering returns true when the area is
// new to it and leaving returns true when it was inside, so repeating either gives false and
// changes nothing.
TEST(Damage, SafeAreasShieldUntilTheLastOneIsLeft) {
    GameplayWorld w;
    Engine::LogCapture log;
    auto& scene = Engine::SceneManager::GetActiveScene();
    Engine::GameObject* a = scene.CreateObject("Nest");
    Engine::GameObject* b = scene.CreateObject("Cave");
    EXPECT_TRUE(w.player->EnterSafeArea(a));
    EXPECT_FALSE(w.player->EnterSafeArea(a));
    EXPECT_TRUE(w.player->EnterSafeArea(b));
    EXPECT_FALSE(w.player->IsHittable());
    // Leaving the nest still leaves the cave, so the puppy stays out of reach until that one is
    // left too.
    EXPECT_TRUE(w.player->ExitSafeArea(a));
    EXPECT_FALSE(w.player->IsHittable());
    EXPECT_FALSE(w.player->ExitSafeArea(a));
    w.player->ApplyDamage(AttackDefinition::Physical(Attacker("Boar"), 1));
    EXPECT_EQ(w.player->Health, 3);
    EXPECT_TRUE(w.player->ExitSafeArea(b));
    // This also shows that the hit refused inside the areas started no invincibility, or the puppy
    // would still be out of reach.
    EXPECT_TRUE(w.player->IsHittable());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Message, "LocalBunnyPlayer entra dalla safe area Nest"));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Message, "LocalBunnyPlayer esce dalla safe area Cave"));

    // An area removed from the scene while the puppy is inside shields no more.
    Engine::GameObject* burrow = scene.CreateObject("Burrow");
    EXPECT_TRUE(w.player->EnterSafeArea(burrow));
    EXPECT_FALSE(w.player->IsHittable());
    Engine::Destroy(burrow);
    // The frame gives the destroyed object time to go; the puppy's shield is checked after that.
    w.Frames(1);
    EXPECT_TRUE(w.player->IsHittable());
    EXPECT_FALSE(w.player->ExitSafeArea(burrow)) << "nothing left to leave";
}

TEST(Damage, StompBouncesAndKillsCountAsExperience) {
    GameplayWorld w;
    Engine::GameObject* victim = Engine::SceneManager::GetActiveScene().CreateObject("Victim");
    // A bare player component as the victim, so the effects checked are those on the puppy that
    // dealt the blow. Health 1 makes a single point fatal.
    auto* target = victim->AddComponent<GameBasePlayer>();
    target->Health = 1;
    target->ApplyDamage(AttackDefinition::Physical(&w.player->Object(), 1));
    // The bounce grows with the square root of the jump height: a height of 2 would give sqrt(2 *
    // 10 * 9.81), about 14.
    EXPECT_NEAR(w.player->ExternalForce.y, std::sqrt(w.player->jumpHeight * 10 * 9.81f), 1e-3);
    EXPECT_EQ(w.player->GainedExp, 1);

    w.player->ExternalForce = {};
    // Restoring the health is enough to let the same victim be killed again. The force is reset
    // too, so the first bounce cannot be mistaken for a second.
    target->Health = 1;
    target->ApplyDamage(AttackDefinition::Weapon(&w.player->Object(), 1));
    EXPECT_EQ(w.player->ExternalForce, Engine::Vector2{}) << "a weapon kill gives no bounce";
    EXPECT_EQ(w.player->GainedExp, 2);
}

TEST(Damage, RespawnBringsTheDeadPuppyBackAtARespawnPoint) {
    // The respawn point is added while the world's scene is set up, and the tag marks it as one.
    GameplayWorld w([](Engine::Scene& scene) {
        Engine::GameObject* r = scene.CreateObject("Respawn1");
        r->SetTag("Respawn");
        r->transform.SetPosition({8, 3, 0});
    });
    // Damage without an attacker is accepted as well, and the amount is above the starting health
    // so that one hit kills.
    w.player->ApplyDamage(AttackDefinition::Physical(nullptr, 5));
    ASSERT_TRUE(w.player->IsDead());
    // The first argument is a delay in seconds, the second an absolute game time until which the
    // revived puppy cannot be hit.
    w.player->Respawn(0.5f, Engine::Time::GameTime() + 2);
    // Ten frames must fall inside the half second and thirty in total beyond it, while the
    // invincibility has to outlast both.
    w.Frames(10);
    EXPECT_TRUE(w.player->IsDead()) << "not before the delay";
    w.Frames(20);
    EXPECT_FALSE(w.player->IsDead());
    EXPECT_TRUE(w.player->CharacterController->Enabled());
    EXPECT_NEAR(w.Position().x, 8, 0.5f);
    EXPECT_FALSE(w.player->IsHittable()) << "still inside the invincibility given";
}

namespace {
// Receives the puppy's contact calls through the interface and counts them, for solid and trigger
// colliders alike.
class Bumped : public Engine::Component, public IPlayerContactReceiver {
public:
    int Hits = 0;
    void OnPlayerControllerHit(LocalBunnyPlayer&) override { ++Hits; }
};
} // namespace

TEST(Damage, EnemiesHearThePlayerRunIntoThemOrTheirBodyParts) {
    GameplayWorld w([](Engine::Scene& scene) {
        Engine::GameObject* boar = scene.CreateObject("Boar");
        boar->transform.SetPosition({6, 1.5f, 0});
        // A solid box across x from 5 to 7, so the puppy is stopped by it and may report the
        // contact over many frames; the test asks for more than zero.
        boar->AddComponent<Engine::BoxCollider>()->SetSize({2, 3, 5});
        boar->AddComponent<Bumped>();
        Engine::GameObject* tail = scene.CreateObject("BoarTail");
        tail->transform.SetPosition({-6, 1.5f, 0});
        auto* volume = tail->AddComponent<Engine::BoxCollider>();
        volume->SetSize({2, 3, 5});
        // A trigger lets the puppy pass through, and contact is reported on entry alone, hence
        // exactly one hit even though the puppy may spend several frames inside.
        volume->SetTrigger(true);
        tail->AddComponent<Bumped>();
    });
    w.Key("Right", true);
    w.Frames(30);
    EXPECT_GT(Engine::GameObject::Find("Boar")->GetComponent<Bumped>()->Hits, 0);
    // The right key is released before the left one goes down, so the two do not compete. The way
    // back gets more frames, as it runs from beside the boar to the far side of the start.
    w.Key("Right", false);
    w.Key("Left", true);
    w.Frames(60);
    EXPECT_EQ(Engine::GameObject::Find("BoarTail")->GetComponent<Bumped>()->Hits, 1) << "once, on entering";
}

TEST(Damage, TheDeadPuppysSkullFliesBackAndUpAndTheParticlesSoundTheDeath) {
    GameplayWorld w;
    w.player->ApplyDamage(AttackDefinition::Physical(nullptr, 5));
    ASSERT_TRUE(w.player->IsDead());
    Engine::GameObject* skull = Engine::GameObject::Find("PlayerSkull");
    ASSERT_NE(skull, nullptr);
    EXPECT_EQ(skull->GetComponentInChildren<Engine::SpriteRenderer>()->Sprite, w.player->BixAnimator->Head->Skull)
        << "the skull of the puppy's own head";
    // Read before any frame runs, so gravity has not yet bent it. Equal parts backward and upward
    // mean a kick at 45 degrees.
    const Engine::Vector3 kick = skull->GetComponent<Engine::Rigidbody>()->Velocity();
    EXPECT_LT(kick.x, 0);
    EXPECT_GT(kick.y, 0);
    EXPECT_NEAR(-kick.x, kick.y, 1e-3);
    Engine::GameObject* particles = w.player->latestExplosionTransform.Get();
    ASSERT_NE(particles, nullptr);
    // The death sound comes from an emitter on the particles object and not from the puppy's own
    // audio.
    EXPECT_EQ(particles->GetComponent<SoundEmitter>()->LastPlayed(), w.player->AudioContainer->OnKilled);
    // The foot and head colliders are checked one frame after the death, when both must be off.
    w.Frames(1);
    EXPECT_FALSE(w.player->FootCollider->Enabled() || w.player->HeadCollider->Enabled()) << "no stomps on the dead";
}

namespace {
// An actor drawn by one plain sprite, with no animator.
class Crate : public GameBunny {
public:
    // Nothing to apply, since this actor has no animator to hand a look to.
    void ApplyAspect() override {}
};
} // namespace

TEST(Damage, AnActorWithoutAnAnimatorDiesByHidingItsSprite) {
    GameplayWorld w;
    Engine::GameObject* o = Engine::SceneManager::GetActiveScene().CreateObject("Crate");
    o->transform.SetPosition({10, 3, 0});
    o->AddComponent<Engine::CharacterController>();
    auto* sprite = o->AddComponent<Engine::SpriteRenderer>();
    auto* crate = o->AddComponent<Crate>();
    // Makes sure the crate starts alive, so the death seen below comes from the one hit.
    ASSERT_FALSE(crate->IsDead());
    crate->ApplyDamage(AttackDefinition::Weapon(&w.player->Object(), 1));
    // With no animator, dying switches off the plain sprite. The rest of the death stays the same:
    // the controller is disabled and the killer gains its point of experience.
    EXPECT_FALSE(sprite->Enabled());
    EXPECT_TRUE(crate->IsDead());
    EXPECT_FALSE(crate->CharacterController->Enabled());
    EXPECT_EQ(w.player->GainedExp, 1);
}
