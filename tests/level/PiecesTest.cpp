// Transitions, the level handler's failures, the teleporter, the exit doors
// and the session, in the running gameplay scene.
#include <gtest/gtest.h>

#include "LevelWorld.h"
#include "game/BixGameSession.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "level/LevelHandler.h"
#include "level/LevelPieces.h"
#include "level/TransitionController.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/physics/CharacterController.h"

namespace Pups::Testing {
namespace {
// The constructor throws because gtest's fatal assertions only work in functions returning void;
// the exception fails the test before its body goes on. The 90 frames after the announcement are
// 1.5 s at 60 frames a second.
struct Started : LevelWorld {
    Started() : LevelWorld(3) {
        if (!UntilReady()) throw std::runtime_error("the dungeon was never announced");
        Frames(90);
    }
    TransitionController* Transitions() const { return Engine::FindObjectOfType<TransitionController>(); }
};
} // namespace

TEST(Transitions, WaitingKindsStopTheGameUntilCoveredAndSuctionLiftsThePlayer) {
    const struct {
        AnimTypeEnum kind;
        bool standsStill;
    } rows[] = {
        {AnimTypeEnum::Entry, true},      {AnimTypeEnum::FromLeft, true}, {AnimTypeEnum::FromRight, true},
        {AnimTypeEnum::FromBottom, true}, {AnimTypeEnum::FromTop, false},
    };
    // Each kind gets a world of its own, so the player's height and move lock start afresh in
    // every row.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(ToString(row.kind)));
        Engine::LogCapture log;
        Started w;
        TransitionController* t = w.Transitions();
        LocalBunnyPlayer* p = w.Player();
        const float y0 = p->GetTransform().Position().y;
        int calls = 0;
        bool stoodStill = false;
        float yAtCover = 0;
        // The callback runs when the curtain covers the screen. The height is noted there because
        // the player may have moved again by the time IsRunning clears.
        t->StartTransition(&p->Object(), row.kind, [&] {
            ++calls;
            yAtCover = p->GetTransform().Position().y;
        });
        EXPECT_TRUE(t->IsRunning);
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Message, "AnimationType=" + std::string(ToString(row.kind))));
        // Stepping a single frame at a time lets the loop notice a time scale of 0 that lasts for
        // only part of the transition. The limit of 120 frames, 2 s, ends the loop if the
        // transition hangs, and the IsRunning check after it then fails.
        for (int i = 0; i < 120 && t->IsRunning; ++i) {
            w.Frames(1);
            if (Engine::Time::TimeScale() == 0) stoodStill = true;
        }
        EXPECT_FALSE(t->IsRunning);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(stoodStill, row.standsStill);
        EXPECT_EQ(Engine::Time::TimeScale(), 1.0f);
        // FromTop is the one kind here that leaves the game running, and the player must have
        // risen more than 1 unit by the time the callback ran.
        if (!row.standsStill) { EXPECT_GT(yAtCover, y0 + 1.0f); }
        w.Frames(5);
        EXPECT_FALSE(p->DisableMove);
    }
}

TEST(Transitions, ASecondStartReplacesThePendingCallback) {
    Started w;
    TransitionController* t = w.Transitions();
    int first = 0, second = 0;
    // A null player is accepted: the transition still runs to its end and calls back.
    t->StartTransition(nullptr, AnimTypeEnum::FromLeft, [&] { ++first; });
    w.Frames(3);
    // Three frames in, the first callback is still pending. Starting again must drop it rather
    // than queue it, so first stays at 0 and only second is counted.
    t->StartTransition(nullptr, AnimTypeEnum::FromLeft, [&] { ++second; });
    w.Until([&] { return !t->IsRunning; }, 200);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // And the curtain is ready for the next one.
    t->StartTransition(nullptr, AnimTypeEnum::FromRight, [&] { ++second; });
    EXPECT_TRUE(w.Until([&] { return !t->IsRunning; }, 200));
    EXPECT_EQ(second, 2);
}

TEST(LevelHandler, MissingPortalIsLoggedAndUnknownRoomDoesNothing) {
    Started w;
    Engine::LogCapture log;
    LevelHandler* h = w.Handler();
    Engine::GameObject* before = w.ActiveRoom();
    const Engine::Vector3 at = w.Player()->GetTransform().Position();
    // The name belongs to an existing child of the dungeon, so the portal name is the part of the
    // request that fails.
    const std::string other = w.Dungeon()->Child(1)->Name();
    h->GotoRoom(other, AnimTypeEnum::FromLeft, "DOORnowhere");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Impossibile trovare il portale DOORnowhere"));
    // Final is the NextRoom the renderer gives to an exit door; asked for as a room, it must not
    // even start a transition.
    h->GotoRoom("Final", AnimTypeEnum::FromLeft, "SpawnPoint");
    h->GotoRoom("", AnimTypeEnum::FromLeft, "SpawnPoint");
    EXPECT_FALSE(w.Transitions()->IsRunning);
    // Half a second of play would show a room change that was merely delayed.
    w.Frames(30);
    EXPECT_EQ(w.ActiveRoom(), before);
    EXPECT_NEAR(w.Player()->GetTransform().Position().x, at.x, 0.01f);
}

TEST(LevelHandler, SceneTargetKeepsThePlayerAndTheTimesForTheNextScene) {
    Started w;
    Engine::SceneManager::Register("Elsewhere", [](Engine::Scene& s) { s.CreateObject("Marker"); });
    Engine::LogCapture log;
    BixGameSession* session = w.Session();
    // A recognisable time is planted before leaving, so the saved state can be told from a fresh
    // session that counts from zero.
    session->RealGameplayTime = 42;
    // The SCENE: prefix turns the rest of the target into the name of a scene to load instead of a
    // room to switch to.
    w.Handler()->GotoRoom("SCENE:Elsewhere", AnimTypeEnum::FromLeft, "SpawnPoint");
    w.Frames(60);
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().Name(), "Elsewhere");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Message, "Session state saved!"));
    // The player object outlives the scene it came from: it is renamed and switched off, and stays
    // reachable through the static handle for the next scene to pick up.
    Engine::GameObject* saved = BixGameSession::SavedCurrentPlayer.Get();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->Name(), "SavedPlayer");
    EXPECT_FALSE(saved->ActiveSelf());
    ASSERT_NE(BixGameSession::SavedState, nullptr);
    // The game runs 0.1 s before the curtain stops it.
    EXPECT_NEAR(BixGameSession::SavedState->RealGameplayTime, 42.1f, 0.05f);
}

TEST(Teleportal, FarEndTakesTheActorAndTheMarkCoolsDownOnPointA) {
    Started w;
    LocalBunnyPlayer* p = w.Player();
    // End A sits exactly on the player and end B 20 units right and 5 up, so a jump either way
    // shows clearly in x.
    Engine::GameObject* room = w.ActiveRoom();
    Engine::GameObject* a = room->CreateChild("TeleA");
    Engine::GameObject* b = room->CreateChild("TeleB");
    a->transform.SetPosition(p->GetTransform().Position());
    b->transform.SetPosition(p->GetTransform().Position() + Engine::Vector3{20, 5, 0});
    // Each end shows its state on an animator among its children.
    auto controller = std::make_shared<Engine::AnimatorController>();
    controller->AddBool("Opened").AddTrigger("Activated");
    Engine::AnimationClip idle;
    idle.Name = "Idle";
    idle.Length = 1;
    controller->AddState("Idle", std::move(idle));
    auto glow = [&](Engine::GameObject* end) {
        auto* animator = end->CreateChild("Glow")->AddComponent<Engine::Animator>();
        animator->SetController(controller);
        return animator;
    };
    Engine::Animator* glowA = glow(a);
    Engine::Animator* glowB = glow(b);
    auto* ta = a->AddComponent<Teleportal>();
    auto* tb = b->AddComponent<Teleportal>();
    // Both ends hold the same pair of points, and each works out from it which one is the far end.
    for (Teleportal* t : {ta, tb}) {
        t->PointA = ta;
        t->PointB = tb;
    }
    Engine::Collider& body = *p->CharacterController;
    const Engine::Vector3 start = p->GetTransform().Position();
    // The trigger is called by hand, so the moment of each entry is exact and the frame counts
    // below can be measured from it.
    ta->OnTriggerEnter(body);
    EXPECT_NEAR(p->GetTransform().Position().x, b->transform.Position().x, 1e-3f);
    // The actor arrives 3 units above the far end, not on it.
    EXPECT_NEAR(p->GetTransform().Position().y, b->transform.Position().y + 3, 1e-3f);
    EXPECT_FALSE(ta->Working());
    EXPECT_TRUE(tb->Working());
    w.Frames(1);
    // Only the end the mark is on shows itself closed.
    EXPECT_FALSE(glowA->GetBool("Opened"));
    EXPECT_TRUE(glowB->GetBool("Opened"));
    // Within the second: the other end sends nowhere and renews the mark.
    w.Frames(30);
    // The position is read again because the player has been free to move for 31 frames since the
    // jump.
    const Engine::Vector3 mid = p->GetTransform().Position();
    tb->OnTriggerEnter(body);
    EXPECT_NEAR(p->GetTransform().Position().x, mid.x, 1e-3f);
    // 71 frames, about 1.18 s, have now passed since the first mark, which would have run out by
    // itself. End A still being closed proves that the entry at B renewed it.
    w.Frames(40); // 0.67 s after the renewed mark
    EXPECT_FALSE(ta->Working());
    // This makes 70 frames, about 1.17 s, since the renewal, so the cooldown of one second is over
    // and B sends the player back to A's x.
    w.Frames(30);
    EXPECT_TRUE(ta->Working());
    EXPECT_TRUE(glowA->GetBool("Opened"));
    tb->OnTriggerEnter(body);
    EXPECT_NEAR(p->GetTransform().Position().x, start.x, 1e-3f);
}

TEST(ExitDoors, KeyLockedDoorOpensOnlyWithTheKeyAndTheOuterExitWins) {
    Started w;
    LocalBunnyPlayer* p = w.Player();
    Engine::GameObject* room = w.ActiveRoom();
    auto* door = room->CreateChild("Porta")->AddComponent<PortaFinale>();
    auto* exit = room->CreateChild("Esterno")->AddComponent<PortaFinaleEsterno>();
    Engine::Collider& body = *p->CharacterController;
    door->OnTriggerEnter(body);
    EXPECT_FALSE(door->Aperta);
    p->HasDoorKey = true;
    door->OnTriggerEnter(body);
    EXPECT_TRUE(door->Aperta);
    // Once open, the door must stay open even when the key is gone: entering again may not
    // recompute Aperta from HasDoorKey.
    p->HasDoorKey = false;
    door->OnTriggerEnter(body);
    EXPECT_TRUE(door->Aperta);

    // The counts are set just before the exit so that GameStats must be filled from the player at
    // the moment of winning.
    p->Apple = 4;
    p->GoldenApple = 1;
    exit->OnTriggerEnter(body);
    BixGameSession* s = w.Session();
    EXPECT_EQ(s->State, BixGameSession::StateEnum::Finish);
    EXPECT_TRUE(s->HasWon);
    ASSERT_NE(s->GameStats, nullptr);
    EXPECT_EQ(s->GameStats->Apple, 4);
    EXPECT_EQ(s->GameStats->GoldenApple, 1);
}

TEST(Session, DeathEndsTheRunAboutThreeSecondsLaterAsALoss) {
    Started w;
    BixGameSession* s = w.Session();
    const float before = s->RealGameplayTime;
    w.Frames(60);
    EXPECT_NEAR(s->RealGameplayTime - before, 1.0f, 0.02f);
    w.Player()->ApplyDamage(AttackDefinition::Physical(nullptr, 100));
    ASSERT_TRUE(w.Player()->IsDead());
    // The two checks bracket the delay: after 170 frames the run still goes on, and after 190,
    // about 3.17 s, it has ended.
    w.Frames(60 * 2 + 50); // 2.83 s
    EXPECT_EQ(s->State, BixGameSession::StateEnum::Playing);
    w.Frames(20);
    EXPECT_EQ(s->State, BixGameSession::StateEnum::Finish);
    EXPECT_FALSE(s->HasWon);
}
} // namespace Pups::Testing
