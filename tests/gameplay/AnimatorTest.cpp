// The two-sprite animator: frame pace, pose choice, sad and raging heads,
// the attack override, mirroring and the hurt alpha.
#include <gtest/gtest.h>

#include "GameplayWorld.h"
#include "game/CharactersDatabase.h"
#include "gameplay/BixAnimator.h"
#include "gameplay/HealthBar.h"
#include "gameplay/content/PuppyArt.h"
#include "platform/anim/Animator.h"
#include "platform/picture/Image.h"

using namespace Pups;
using namespace Pups::Testing;

namespace {
// Counts the "Attack" messages its object receives. The rig puts one on the turret above the
// actor, and the override test adds another on the head, so one attack can be counted at both ends
// of the hierarchy.
class AttackListener : public Engine::Component {
public:
    int Heard = 0;
    // The function-local static is built on the first call and then shared by all listeners. The
    // text "Attack" is what ties a sent message to the method, so renaming it here would leave
    // Heard at 0.
    static const Engine::MessageTable& Messages() {
        static const auto table = Engine::MessageTable::Of<AttackListener>({{"Attack", &AttackListener::Attack}});
        return table;
    }
    void Attack(bool) { ++Heard; }
};

// Builds a small headless scene, Turret > Actor > Body and Head, with the animator on Actor and
// one sprite renderer on each of the two parts. The pointers are plain views into that scene,
// filled in while it loads, and are meaningful while the runtime member lives.
struct Rig {
    Engine::Runtime runtime;
    BixAnimator* animator = nullptr;
    Engine::GameObject* head = nullptr;
    AttackListener* parentEars = nullptr;
    explicit Rig(DatabaseCharacterInfo character = IllustratedCharactersDatabase()->Get(1)) {
        runtime.SetHeadless(true);
        // The builder captures this and writes the rig's pointers, so a Rig has to stay where it
        // was constructed. The character is captured by value, which lets a test pass in an
        // altered copy of a database entry.
        Engine::SceneManager::Register("Rig", [this, character](Engine::Scene& scene) {
            Engine::GameObject* parent = scene.CreateObject("Turret");
            parentEars = parent->AddComponent<AttackListener>();
            Engine::GameObject* actor = parent->CreateChild("Actor");
            Engine::GameObject* body = actor->CreateChild("Body");
            body->AddComponent<Engine::SpriteRenderer>();
            head = actor->CreateChild("Head");
            // The sideways offset is deliberately not zero: the mirroring test expects exactly
            // this 0.9 to become -0.9 and come back.
            head->transform.SetLocalPosition({0.9f, 1, 0});
            head->AddComponent<Engine::SpriteRenderer>();
            animator = actor->AddComponent<BixAnimator>();
            animator->BodyTransform = body;
            animator->HeadTransform = head;
            animator->SetCharacter(character);
        });
        Engine::SceneManager::LoadScene("Rig");
    }
    // Returns the raw address, so tests compare which picture is shown and not what it looks like.
    // A null result means the renderer has no sprite.
    const Engine::Sprite* HeadSprite() const { return animator->HeadRenderer()->Sprite.get(); }
    const Engine::Sprite* BodySprite() const { return animator->BodyRenderer()->Sprite.get(); }
};
} // namespace

TEST(Animator, OneFrameEveryFourThirtiethsAndNeverMorePerRenderedFrame) {
    Rig r;
    r.runtime.RunFrame(0.01f); // Start draws frame 0, then 0.01 s passes
    const int start = r.animator->Frame;
    // A picture lasts 4/30 s, about 0.1333. The 0.01 s already passed plus this 0.1133 make
    // 0.1233, just short of a change; the 0.011 that follows brings the total to 0.1343 and turns
    // the page.
    r.animator->Tick(4 / 30.0f - 0.02f);
    EXPECT_EQ(r.animator->Frame, start);
    r.animator->Tick(0.011f);
    EXPECT_EQ(r.animator->Frame, start + 1);
    // Half a second would cover more than three pictures, yet one is drawn. Were the remaining
    // 0.37 s kept, the 0.05 s tick below would advance again; it does not, so the timer restarts
    // without a carry.
    r.animator->Tick(0.5f);
    EXPECT_EQ(r.animator->Frame, start + 2) << "a long frame still advances one picture";
    r.animator->Tick(0.05f);
    EXPECT_EQ(r.animator->Frame, start + 2) << "surplus time is dropped";
}

// Each row gives a motion state, a speed and the list the body should draw from. The two grounded
// rows differ in speed alone, which decides between standing and running; the gripped row moves
// down at 3 and still gets the wall pose, so there the state outranks the speed.
TEST(Animator, PosesFollowTheMotionState) {
    Rig r;
    const auto& body = r.animator->Body->BodySprites;
    struct Case {
        PlayerStateEnum state;
        Engine::Vector3 speed;
        const PuppySpriteSequence* list;
    };
    for (const Case c :
         {Case{PlayerStateEnum::OnTheGround, {}, &body.Stand}, Case{PlayerStateEnum::OnTheGround, {3, 0, 0}, &body.Run},
          Case{PlayerStateEnum::Rising, {0, 5, 0}, &body.Jump}, Case{PlayerStateEnum::Falling, {0, -5, 0}, &body.Fall},
          Case{PlayerStateEnum::Gripped, {0, -3, 0}, &body.Wall}}) {
        // The arguments are health, the game time until which the puppy is invincible, speed and
        // state. A time of 0 lies in the past, which keeps the raging look out of these cases.
        r.animator->SetAnimationParams(3, 0, c.speed, c.state);
        // DrawFrame shows the picture at Frame and moves on, so the counter is rewound before each
        // case to make the first picture of the list the one compared.
        r.animator->Frame = 0;
        r.animator->DrawFrame();
        EXPECT_EQ(r.BodySprite(), (*c.list)[0].get()) << ToString(c.state);
    }
}

TEST(Animator, LowHealthShowsTheSadHeadWhenThereIsOne) {
    // Each call builds its own rig and returns a sprite address after that rig is gone. The
    // address is compared and not followed, and the character passed in still holds the sprites it
    // is compared with.
    auto standingHead = [](const DatabaseCharacterInfo& character, int health) {
        Rig r(character);
        r.animator->SetAnimationParams(health, 0, {}, PlayerStateEnum::OnTheGround);
        r.animator->Frame = 0;
        r.animator->DrawFrame();
        return r.HeadSprite();
    };
    const DatabaseCharacterInfo& puppy = IllustratedCharactersDatabase()->Get(2);
    EXPECT_EQ(standingHead(puppy, 1), puppy.HeadSprites.Sad[0].get());
    EXPECT_EQ(standingHead(puppy, 2), puppy.HeadSprites.Stand[0].get());
    // Works on a copy, so the shared database keeps its sad heads for the other tests. With the
    // list emptied, a health of 1 falls back to the standing head instead of a blank one.
    DatabaseCharacterInfo noSad = puppy;
    noSad.HeadSprites.Sad.clear();
    EXPECT_EQ(standingHead(noSad, 1), noSad.HeadSprites.Stand[0].get());
}

TEST(Animator, AttackOverrideFiresOnItsLastFrameAndHoldsIt) {
    Rig r;
    auto* headEars = r.head->AddComponent<AttackListener>();
    const auto& attack = r.animator->Head->HeadSprites.Attack;
    // At least two pictures are needed for the loop below to run at all; with one, the silent part
    // of the attack would go unchecked.
    ASSERT_GE(attack.size(), 2u);
    r.animator->SetOverrideHeadAnimation(AnimationEnum::Attack);
    EXPECT_EQ(r.animator->Frame, 0);
    // Draws all pictures but the last. With four pictures, three draws pass in silence and the
    // fourth, after the loop, sends the message. The override itself set Frame to 0, so the count
    // starts at the first picture.
    for (std::size_t i = 0; i + 1 < attack.size(); ++i) {
        r.animator->DrawFrame();
        EXPECT_EQ(r.parentEars->Heard, 0) << i;
    }
    r.animator->DrawFrame();
    // One attack reaches both the head's own listener and the one on the turret, two levels up.
    // Further draws keep the last picture and must not send it again, or a single attack would
    // fire repeatedly.
    EXPECT_EQ(r.parentEars->Heard, 1);
    EXPECT_EQ(headEars->Heard, 1);
    EXPECT_EQ(r.HeadSprite(), attack.back().get());
    r.animator->DrawFrame();
    r.animator->DrawFrame();
    EXPECT_EQ(r.HeadSprite(), attack.back().get()) << "held";
    EXPECT_EQ(r.parentEars->Heard, 1) << "once";
}

// The offset is checked after SetFlipX followed by SetAnimationParams. Turning back has to give
// 0.9 again, so the mirrored value must not replace the original offset.
TEST(Animator, TurningMirrorsTheHeadOffset) {
    Rig r;
    r.animator->SetFlipX(true);
    r.animator->SetAnimationParams(3, 0, {}, PlayerStateEnum::OnTheGround);
    EXPECT_FLOAT_EQ(r.head->transform.LocalPosition().x, -0.9f);
    r.animator->SetFlipX(false);
    r.animator->SetAnimationParams(3, 0, {}, PlayerStateEnum::OnTheGround);
    EXPECT_FLOAT_EQ(r.head->transform.LocalPosition().x, 0.9f);
    EXPECT_FLOAT_EQ(r.head->transform.LocalPosition().y, 1);
}

TEST(Animator, HurtPuppiesBlinkAndInvincibleOnesFade) {
    Rig r;
    r.runtime.RunFrame(0.01f);
    // Invincibility is an absolute game time, not a duration, hence now + 3 in the calls below.
    const double now = Engine::Time::GameTime();
    // Invincible only: half alpha, raging head.
    r.animator->SetAnimationParams(3, now + 3, {}, PlayerStateEnum::OnTheGround);
    r.animator->Frame = 0;
    r.animator->DrawFrame();
    EXPECT_FLOAT_EQ(r.animator->BodyRenderer()->Tint.a, 0.5f);
    EXPECT_FLOAT_EQ(r.animator->HeadRenderer()->Tint.a, 0.5f);
    EXPECT_EQ(r.HeadSprite(), r.animator->Head->HeadSprites.Rage[0].get());

    // Blinking too: the hurt pose from frame 0, alpha toggling 0 / half.
    r.animator->BlinkFor(0.5f);
    // An arbitrary later frame, so that the 0 expected after the pose changes proves a rewind and
    // not a counter that was there already.
    r.animator->Frame = 7;
    r.animator->SetAnimationParams(3, now + 3, {}, PlayerStateEnum::OnTheGround);
    EXPECT_EQ(r.animator->CurrentAnimation, AnimationEnum::DeathByJump);
    EXPECT_EQ(r.animator->Frame, 0);
    std::vector<float> alphas;
    for (int i = 0; i < 4; ++i) {
        r.animator->DrawFrame();
        alphas.push_back(r.animator->BodyRenderer()->Tint.a);
    }
    // Exact comparison works because 0 and 0.5 have exact float values. The first draw of the
    // blink is the invisible one, so the hit shows at once.
    EXPECT_EQ(alphas, (std::vector<float>{0, 0.5f, 0, 0.5f}));

    // Neither: fully drawn.
    r.animator->BlinksUntil = 0;
    r.animator->SetAnimationParams(3, 0, {}, PlayerStateEnum::OnTheGround);
    r.animator->DrawFrame();
    EXPECT_FLOAT_EQ(r.animator->BodyRenderer()->Tint.a, 1);
}

TEST(Animator, EmptyListsBlankTheSpriteWithAnError) {
    DatabaseCharacterInfo broken = IllustratedCharactersDatabase()->Get(3);
    // Empties one list of a copied character; its other poses stay intact, so the blank sprite can
    // be put down to the falling pose alone.
    broken.BodySprites.Fall.clear();
    Rig r(broken);
    // The capture has to exist before the draw that logs. The expected text ends in Actor, the
    // name the rig gives the animator's object.
    Engine::LogCapture log;
    r.animator->SetAnimationParams(3, 0, {0, -4, 0}, PlayerStateEnum::Falling);
    r.animator->DrawFrame();
    EXPECT_EQ(r.BodySprite(), nullptr);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "ERRORE! Nessun elemento specificato nell'array Actor"));
}

TEST(Puppies, EveryPuppyIsPaintedAndTheyDiffer) {
    auto db = IllustratedCharactersDatabase();
    // With no puppies the loop would check nothing and the final comparison would pass as 0 == 0.
    ASSERT_FALSE(db->Puppies.empty());
    // A set drops equal entries, so two identical portraits make it smaller than the puppy list:
    // ten puppies with one matching pair would give nine looks.
    std::set<std::vector<std::uint8_t>> looks;
    for (const auto& p : db->Puppies) {
        // Head and body must both fill all twelve lists, since an empty list draws nothing.
        for (const CharacterAnimState* s : {&p.HeadSprites, &p.BodySprites})
            for (const PuppySpriteSequence* list :
                 {&s->Stand, &s->Evil, &s->Jump, &s->Fall, &s->Rage, &s->Wall, &s->Sad, &s->DeathByJump,
                  &s->DeathByTrap, &s->Run, &s->Attack, &s->Reloading})
                EXPECT_FALSE(list->empty()) << p.Name;
        EXPECT_TRUE(p.Preview && p.Icon && p.Skull) << p.Name;
        const Engine::Bitmap portrait = PuppyPortrait(p.ServerIndex, 1);
        // Flattens the portrait row by row, four bytes to a pixel, so a 2 by 2 picture gives 16
        // bytes. One differing channel in one pixel is enough to count as another look.
        std::vector<std::uint8_t> bytes;
        for (int y = 0; y < portrait.Height(); ++y)
            for (int x = 0; x < portrait.Width(); ++x) {
                const auto px = portrait.Get(x, y);
                bytes.insert(bytes.end(), {px.r, px.g, px.b, px.a});
            }
        looks.insert(bytes);
    }
    EXPECT_EQ(looks.size(), db->Puppies.size()) << "no two puppies look the same";
}

namespace {
// The controls' hearts, linked to the player once it has these values.
HealthBar* LinkHearts(GameplayWorld& w, int maxHealth, int health) {
    // Returns null when the world has no health bar, which callers assert on before using it. Both
    // values are written before SetPlayer, because linking draws the hearts from what the player
    // holds at that moment.
    auto* bar = Engine::FindObjectOfType<HealthBar>(true);
    if (!bar) return nullptr;
    w.player->MaxHealth = maxHealth;
    w.player->Health = health;
    bar->SetPlayer(w.player);
    return bar;
}
} // namespace

TEST(Hearts, ShowMaxHealthAndFillHealth) {
    GameplayWorld w;
    HealthBar* bar = LinkHearts(w, 3, 1);
    ASSERT_NE(bar, nullptr);
    auto shown = [&] {
        std::vector<int> out; // -1 hidden, 0 empty, 1 filled
        for (auto& h : bar->Hearts) {
            HealthIcon* icon = h.Get();
            // Visibility is tested first, so the fill state of a hidden heart is ignored.
            out.push_back(!icon->Object().ActiveSelf() ? -1 : icon->IsFilled ? 1 : 0);
        }
        return out;
    };
    // Starts with all hearts hidden and is then edited as the test goes on: health 1 of 3 gives 1,
    // 0, 0, raising the maximum to 4 shows one more empty heart, and health 3 gives 1, 1, 1, 0.
    // The bar must hold at least four hearts.
    auto expect = std::vector<int>(bar->Hearts.size(), -1);
    expect[0] = 1, expect[1] = 0, expect[2] = 0;
    EXPECT_EQ(shown(), expect);
    w.player->MaxHealth = 4;
    w.Frames(1);
    expect[3] = 0;
    EXPECT_EQ(shown(), expect) << "more hearts at the next frame";
    w.player->Health = 3;
    // The picture changes during the bop animation and not with the value, so this step runs long
    // enough for the bop to get there.
    w.Frames(30);
    expect[1] = expect[2] = 1;
    EXPECT_EQ(shown(), expect);
    EXPECT_EQ(bar->Hearts[2].Get()->Image->Sprite, bar->Hearts[2].Get()->FilledHearth) << "the bop swapped the picture";
}

TEST(Hearts, LinkingAPlayerShowsTheHeartsAtOnceWithoutTheBop) {
    GameplayWorld w;
    HealthBar* bar = LinkHearts(w, 3, 2);
    ASSERT_NE(bar, nullptr);
    for (std::size_t i = 0; i < 3; ++i) {
        HealthIcon* icon = bar->Hearts[i].Get();
        // Health 2 of 3 fills indexes 0 and 1 and leaves 2 empty, with no frame run since linking.
        EXPECT_EQ(icon->Image->Sprite, i < 2 ? icon->FilledHearth : icon->EmptyHearth) << i;
        EXPECT_FALSE(icon->Animator->Machine().IsTriggerSet("Bop")) << i;
    }
    // A later change bops only the heart that changed.
    w.player->Health = 1;
    w.Frames(1);
    auto bopping = [](HealthIcon* icon) {
        // One frame after the change the trigger may still be waiting or may already have moved
        // the machine into the state, so either counts as bopping.
        return icon->Animator->Machine().IsTriggerSet("Bop") || icon->Animator->Machine().IsInState("Bop");
    };
    EXPECT_FALSE(bopping(bar->Hearts[0].Get()));
    // Going from 2 to 1 empties index 1; index 0 stays full and index 2 stays empty, so neither
    // has a reason to move.
    EXPECT_TRUE(bopping(bar->Hearts[1].Get()));
    EXPECT_FALSE(bopping(bar->Hearts[2].Get()));
}
