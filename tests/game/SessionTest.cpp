/*
 * Tests how a run ends, what the HUD shows, how pausing windows share their hold on game time, and
 * that the game manager and sign-in are set up once. Most tests build a RunWorld, wait until the
 * run is being played, change the player or session directly, then step frames and look at the
 * live objects, the backend queue and the settings file read afresh. Waits are counted in frames,
 * 60 to a second of game time. The loops over ways to end a run build a new world each time round,
 * so totals start from nothing.
 */
#include "RunWorld.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "game/BixResultScreen.h"
#include "game/GameManager.h"
#include "game/GamePlayScene.h"
#include "game/PauseMenu.h"
#include "game/ProcessWide.h"
#include "gameplay/GameBarCounter.h"
#include "gameplay/GameplayLinks.h"
#include "gameplay/HealthBar.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "level/TransitionController.h"
#include "online/VandrelAuth.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/picture/Graphic.h"
#include "platform/picture/Image.h"
#include "platform/picture/PixelText.h"
#include "platform/picture/WindowStack.h"

using namespace Pups;
using namespace Pups::Testing;

namespace {
constexpr int SECOND = 60; // frames

// A missing label reads as an empty string, so a comparison fails with a message instead of
// crashing on a null pointer.
std::string OverlayLabel(BixGameSessionUI& ui) {
    return ui.GameOverLabel.Get() ? ui.GameOverLabel.Get()->GetText() : "";
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

/// The puppy the player plays, with a link of its own in the profile.
std::int32_t LinkCurrentPuppy(GameManager& manager, std::int32_t exp) {
    // Any earlier link for that index is replaced as a whole, so later checks can count the
    // experience from exactly exp.
    const std::int32_t index = manager.CurrentCharacter();
    VDPuppyLink link;
    link.IdPuppy = index;
    link.Unlocked = 2;
    link.Exp = exp;
    manager.Storage.PlayersPuppies[index] = link;
    return index;
}

/// Two roster puppies other than the current one.
std::pair<std::int32_t, std::int32_t> TwoOtherPuppies(const GameManager& manager) {
    std::vector<std::int32_t> others;
    for (const auto& [index, puppy] : manager.Puppies)
        if (index != manager.CurrentCharacter()) others.push_back(puppy.ServerIndex());
    // Throws because gtest's ASSERT macros need a function that returns void.
    if (others.size() < 2) throw std::runtime_error("the roster needs three puppies");
    return {others[0], others[1]};
}
} // namespace

// Through the final door with the key and two cages opened during the run
// (which gave 25 each already): 50 + 100 + 2 x 25 more, the apples into the
// profile, a new link for the new puppy, the unlocked one left as it was.
TEST(RunEnd, WinWithTheKeyAndTwoCagesRecordsEverythingOnce) {
    RunWorld run;
    ASSERT_TRUE(run.UntilPlaying());
    GameManager& manager = *GameManager::Singleton;
    const std::int32_t current = LinkCurrentPuppy(manager, 40);
    // The first gets no link, the second one with Unlocked 2 and a fixed UpdatedAt, so a record
    // that rewrote the owned link would show in either field.
    const auto [fresh, owned] = TwoOtherPuppies(manager);
    VDPuppyLink ownedLink;
    ownedLink.IdPuppy = owned;
    ownedLink.Unlocked = 2;
    ownedLink.UpdatedAt = "2026-01-01 10:00:00";
    manager.Storage.PlayersPuppies[owned] = ownedLink;
    manager.Storage.MeleRosse = 10;

    LocalBunnyPlayer& player = *run.world->Player();
    player.Apple = 7;
    player.GoldenApple = 2;
    player.HasDoorKey = true;
    // Set directly in place of opening cages, so the GainedExp of 50 below stands for the 25 that
    // each cage already gave.
    player.UnlockedPuppies = {fresh, owned};
    player.GainedExp = 50;
    run.world->Session()->PlayerHasWon(&player);
    run.world->Frames(2);

    BixGameSessionUI& ui = *run.Ui();
    EXPECT_TRUE(ui.OverlayShown());
    EXPECT_EQ(OverlayLabel(ui), "VICTORY");
    EXPECT_TRUE(Has(run.Screens(), "GameOverUI"));
    EXPECT_FALSE(ui.Recorded()) << "the overlay shows for a while first";
    // With the 2 frames above this makes 92 since the win, and the overlay still stands. Home must
    // then load within the next 60 frames.
    run.world->Frames(SECOND + SECOND / 2);
    EXPECT_FALSE(run.HomeLoaded());
    ASSERT_TRUE(run.world->Until([&] { return run.HomeLoaded(); }, SECOND));

    // A second store on the same file sees only what was really saved: 10 + 7 = 17 apples and 0 +
    // 2 golden ones.
    const auto stored = run.Reread();
    EXPECT_EQ(stored->GetInt("MeleRosse"), 17);
    EXPECT_EQ(stored->GetInt("MeleOro"), 2);
    EXPECT_EQ(stored->GetInt("TotalGames"), 1);
    EXPECT_EQ(stored->GetInt("TotalWin"), 1);
    EXPECT_EQ(stored->GetInt("TotalLose"), 0);
    EXPECT_EQ(stored->GetInt("Tutorial"), 1);
    const auto& links = manager.Storage.PlayersPuppies;
    // The 250 is the 50 already in GainedExp plus the 200 that the record adds (50 + 100 + 2 x
    // 25).
    EXPECT_EQ(links.at(current).Exp, 40 + 250);
    ASSERT_TRUE(links.contains(fresh));
    EXPECT_EQ(links.at(fresh).Unlocked, 1);
    EXPECT_EQ(links.at(fresh).IdPuppy, fresh);
    EXPECT_EQ(links.at(owned).Unlocked, 2);
    EXPECT_EQ(links.at(owned).UpdatedAt, "2026-01-01 10:00:00");
    EXPECT_TRUE(run.log.Contains(Engine::LogLevel::Message, "Added new puppy"));
    EXPECT_FALSE(run.log.Contains(Engine::LogLevel::Message, "Update puppy"));
    // Both cages queue an unlock, even the one whose puppy was owned already and whose link stays
    // untouched.
    EXPECT_EQ(run.QueuedUnlocks(), 2);
    EXPECT_EQ(run.QueuedResults(), 1);
    for (const auto& action : run.api->PendingActions())
        if (action.Data && action.Data->find("\"RESULT\"") != std::string::npos) {
            // Parsing throws on malformed JSON, which fails the test; the parsed value itself is
            // not needed, since the text search checks the content.
            const auto body = nlohmann::json::parse(*action.Data);
            EXPECT_NE(action.Data->find("\"game_state\":1"), std::string::npos) << *action.Data;
            (void)body;
        }

    // The finished session came along for the home scene's summary.
    const BixGameSession* carried = Engine::FindObjectOfType<BixGameSession>();
    // The gameplay scene has been left by now, so a session found here has outlived the change of
    // scene.
    ASSERT_NE(carried, nullptr);
    EXPECT_TRUE(carried->HasWon);
    EXPECT_EQ(carried->State, BixGameSession::StateEnum::Finish);
}

// Death and a passed end time both end the run as a loss: no apples reach the
// profile and GAME OVER is shown before the home scene.
TEST(RunEnd, DeathAndTimeOutEndTheRunAsALoss) {
    enum class How { Death, TimeOut };
    for (const How how : {How::Death, How::TimeOut}) {
        SCOPED_TRACE(how == How::Death ? "death" : "time-out");
        RunWorld run;
        ASSERT_TRUE(run.UntilPlaying());
        LocalBunnyPlayer& player = *run.world->Player();
        player.Apple = 5;
        player.GoldenApple = 1;
        BixGameSession& session = *run.world->Session();
        // Death goes through the player, while the time-out only moves the end time to one second
        // ahead and leaves the session to notice it as frames run.
        if (how == How::Death)
            run.Kill(player);
        else
            session.EndsAt = Engine::Time::UtcNow() + std::chrono::seconds(1);
        run.world->Frames(SECOND / 2);
        BixGameSessionUI& ui = *run.Ui();
        if (how == How::Death) {
            EXPECT_EQ(OverlayLabel(ui), "GAME OVER") << "shown as the puppy dies";
            EXPECT_EQ(session.State, BixGameSession::StateEnum::Playing) << "the countdown runs";
        }
        // Five seconds leaves room for both the 3 s countdown after a death and the 1 s until the
        // end time.
        ASSERT_TRUE(run.world->Until([&] { return session.State == BixGameSession::StateEnum::Finish; }, 5 * SECOND));
        if (how == How::TimeOut) {
            // Ended with the overlay down: it shows now, the record comes later.
            ASSERT_NE(run.Ui(), nullptr);
            EXPECT_TRUE(run.Ui()->OverlayShown());
            EXPECT_EQ(OverlayLabel(*run.Ui()), "GAME OVER");
            EXPECT_FALSE(run.Ui()->Recorded());
        }
        ASSERT_TRUE(run.world->Until([&] { return run.HomeLoaded(); }, 8 * SECOND));
        const auto stored = run.Reread();
        EXPECT_EQ(stored->GetInt("MeleRosse"), 0);
        EXPECT_EQ(stored->GetInt("MeleOro"), 0);
        EXPECT_EQ(stored->GetInt("TotalGames"), 1);
        EXPECT_EQ(stored->GetInt("TotalLose"), 1);
        EXPECT_EQ(stored->GetInt("TotalWin"), 0);
        EXPECT_EQ(run.QueuedResults(), 1);
        for (const auto& action : run.api->PendingActions()) {
            if (action.Data && action.Data->find("\"RESULT\"") != std::string::npos) {
                EXPECT_NE(action.Data->find("\"game_state\":2"), std::string::npos) << *action.Data;
            }
        }
    }
}

// The death countdown is 3 s of game time: it stands still under the pause window.
TEST(RunEnd, DeathCountdownIsGameTimeAndStopsWhilePaused) {
    RunWorld run;
    ASSERT_TRUE(run.UntilPlaying());
    BixGameSession& session = *run.world->Session();
    run.Kill(*run.world->Player());
    run.world->Frames(SECOND);
    BixGameSessionUI& ui = *run.Ui();
    // The overlay is up: the pause window stays shut; open it as a window would be.
    ASSERT_NE(ui.Pause.Get(), nullptr);
    ui.Pause.Get()->Open();
    // These 600 frames would outlast the 180-frame countdown more than three times over, so one
    // that ignored the pause would have finished here.
    run.world->Frames(10 * SECOND);
    EXPECT_EQ(session.State, BixGameSession::StateEnum::Playing);
    ui.Pause.Get()->Close();
    // The 60 frames before the pause and these 90 make 150 of the 180; the last 30 fall within the
    // wait below.
    run.world->Frames(SECOND + SECOND / 2);
    EXPECT_EQ(session.State, BixGameSession::StateEnum::Playing) << "2.5 s of game time since the death";
    ASSERT_TRUE(run.world->Until([&] { return session.State == BixGameSession::StateEnum::Finish; }, SECOND));
}

// Dying in the tutorial room loads the same room with a new session, and neither the profile nor
// the queue hears of the run.
TEST(RunEnd, TutorialDeathReloadsTheRoom) {
    RunWorld run(true);
    ASSERT_TRUE(run.UntilPlaying());
    const BixGameSession* first = run.world->Session();
    ASSERT_TRUE(first->IsTutorial);
    run.Kill(*run.world->Player());
    // A changed session pointer is the sign of the reload; UntilPlaying below then waits for the
    // new run to be ready.
    ASSERT_TRUE(run.world->Until([&] { return run.world->Session() != first; }, 5 * SECOND));
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().Name(), "Tutorial_Room1");
    ASSERT_TRUE(run.UntilPlaying());
    EXPECT_TRUE(run.world->Session()->IsTutorial);
    // Stricter than a total of zero: the key must not have been written at all.
    EXPECT_FALSE(run.Reread()->HasKey("TotalGames"));
    EXPECT_EQ(run.QueuedResults(), 0);
}

// The stored Tutorial value of 1 marks the tutorial as done before, so winning the room again goes
// home without adding apples, totals or queued actions.
TEST(RunEnd, ReplayedTutorialRecordsNothingAndShowsHome) {
    RunWorld run(true, 1);
    ASSERT_TRUE(run.UntilPlaying());
    LocalBunnyPlayer& player = *run.world->Player();
    player.Apple = 4;
    run.world->Session()->PlayerHasWon(&player);
    ASSERT_TRUE(run.world->Until([&] { return run.HomeLoaded(); }, 4 * SECOND));
    run.world->Frames(1);
    // Unlike after an ordinary win, no session is carried over, so home has no run to sum up.
    EXPECT_EQ(Engine::FindObjectOfType<BixGameSession>(), nullptr) << "home shows the home screen";
    const auto stored = run.Reread();
    EXPECT_EQ(stored->GetInt("TotalGames"), 0);
    EXPECT_EQ(stored->GetInt("MeleRosse"), 0);
    EXPECT_EQ(run.QueuedResults(), 0);
    EXPECT_EQ(run.QueuedUnlocks(), 0);
}

// A puppy index the roster does not know (0 after an erase) still records the
// run, under that index, without touching any puppy's experience.
TEST(RunEnd, UnknownPuppyIsWarnedAboutAndTheRunStillRecorded) {
    RunWorld run;
    ASSERT_TRUE(run.UntilPlaying());
    GameManager& manager = *GameManager::Singleton;
    const std::int32_t current = LinkCurrentPuppy(manager, 40);
    // 250 fits the byte-sized index and is asserted to be outside the roster, so a lookup by it
    // must fail.
    constexpr std::uint8_t UNKNOWN = 250;
    ASSERT_FALSE(manager.Puppies.contains(UNKNOWN));
    LocalBunnyPlayer& player = *run.world->Player();
    player.PlayerIndex = UNKNOWN;
    run.world->Session()->PlayerHasWon(&player);
    ASSERT_TRUE(run.world->Until([&] { return run.HomeLoaded(); }, 4 * SECOND));
    EXPECT_TRUE(run.log.Contains(Engine::LogLevel::Warning, "is not in the roster"));
    EXPECT_EQ(manager.Storage.PlayersPuppies.at(current).Exp, 40);
    EXPECT_EQ(run.Reread()->GetInt("TotalWin"), 1);
    ASSERT_EQ(run.QueuedResults(), 1);
    for (const auto& action : run.api->PendingActions())
        if (action.Data && action.Data->find("\"RESULT\"") != std::string::npos) {
            EXPECT_NE(action.Data->find("\"id_puppy\":250"), std::string::npos) << *action.Data;
        }
}

// The overlay's buttons before the record: neither loses the run.
TEST(RunEnd, OverlayButtonsRecordTheRunBeforeLeaving) {
    enum class Button { Menu, Retry };
    for (const Button button : {Button::Menu, Button::Retry}) {
        SCOPED_TRACE(button == Button::Menu ? "menu" : "retry");
        RunWorld run;
        ASSERT_TRUE(run.UntilPlaying());
        const BixGameSession* finished = run.world->Session();
        run.world->Session()->PlayerHasWon(run.world->Player());
        // Two frames bring the overlay up long before its timed record, so the button is pressed
        // while the run is still unrecorded.
        run.world->Frames(2);
        auto* result = Engine::FindObjectOfType<BixResultScreen>();
        ASSERT_NE(result, nullptr) << "the overlay is up";
        ASSERT_FALSE(run.Ui()->Recorded());
        if (button == Button::Menu)
            result->GotoMenu();
        else
            result->Restart();
        // Left to its timer, the overlay would stay for more than 90 frames, so a change of scene
        // within two comes from the button.
        run.world->Frames(2);
        EXPECT_EQ(Engine::SceneManager::GetActiveScene().Name(),
                  button == Button::Menu ? BixGameSessionUI::HOME_SCENE : GAMEPLAY_SCENE);
        EXPECT_EQ(run.Reread()->GetInt("TotalGames"), 1);
        EXPECT_EQ(run.QueuedResults(), 1);
        if (button == Button::Retry) {
            // Retry must start afresh: the finished session is not carried over, and the new one
            // has not begun to play.
            EXPECT_NE(Engine::FindObjectOfType<BixGameSession>(), finished);
            EXPECT_EQ(Engine::FindObjectOfType<BixGameSession>()->State, BixGameSession::StateEnum::Waiting);
        }
    }
}

// A scene change that does not follow at once must not record the run again.
TEST(RunEnd, FinishedRunIsRecordedOnceOverManyFrames) {
    RunWorld run;
    ASSERT_TRUE(run.UntilPlaying());
    run.world->Session()->PlayerHasWon(run.world->Player());
    run.world->Frames(1);
    BixGameSessionUI& ui = *run.Ui();
    // The first call makes the record and returns true; the second finds it made and returns
    // false.
    ASSERT_TRUE(ui.RecordRun(false));
    EXPECT_FALSE(ui.RecordRun(false));
    // Well past the overlay's usual time. With the record made by hand no change of scene follows,
    // which leaves 300 frames in which a second record could slip in.
    run.world->Frames(5 * SECOND);
    EXPECT_FALSE(run.HomeLoaded());
    EXPECT_EQ(run.Reread()->GetInt("TotalGames"), 1);
    EXPECT_EQ(run.QueuedResults(), 1);
}

// Killed after any step of the record, the process leaves the profile, the
// queue and the tutorial flag either all as before or all recorded.
TEST(RunEnd, KilledMidRecordLeavesAllOrNothing) {
    // Each step needs a child process of its own, because the kill ends the whole process.
    for (int killAfter = 3; killAfter <= 14; ++killAfter) {
        SCOPED_TRACE("killed after step " + std::to_string(killAfter));
        std::filesystem::path folder;
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        // The fork comes before any world exists, so the child builds its own, and the child's
        // process id gives it a folder apart from the parent's.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipeEnds[0]);
            RunWorld run;
            // Sent before any step can kill the child, since the parent cannot tell the folder's
            // name from its own process id.
            const std::string where = run.folder.string();
            (void)!::write(pipeEnds[1], where.data(), where.size());
            ::close(pipeEnds[1]);
            // Code 3 means the set-up failed and code 4 below that the chosen step was never
            // reached, so neither can pass for a kill. Leaving by _exit also keeps the child from
            // running on into the parent's half of the test.
            if (run.store->FilePath().empty() || !run.UntilPlaying()) ::_exit(3);
            LocalBunnyPlayer& player = *run.world->Player();
            player.Apple = 3;
            player.UnlockedPuppies = {TwoOtherPuppies(*GameManager::Singleton).first};
            BixGameSessionUI::AfterRecordStep = [killAfter](int step) {
                // SIGKILL cannot be caught and runs no destructors, so no tidy shutdown can
                // complete a half-made record.
                if (step == killAfter) ::raise(SIGKILL);
            };
            run.world->Session()->PlayerHasWon(&player);
            run.world->Frames(4 * SECOND);
            ::_exit(4);
        }
        ASSERT_GT(pid, 0);
        ::close(pipeEnds[1]);
        std::string where;
        char buffer[512];
        // Reading ends only when every write end is closed, which is why the parent closes its own
        // first. A path that arrives in pieces is joined.
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) where.append(buffer, std::size_t(n));
        ::close(pipeEnds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Only death by this signal shows that the hook ran at the chosen step; after a normal
        // exit the checks below would prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
        ASSERT_FALSE(where.empty());
        folder = where;
        {
            Engine::SettingsStore stored(folder / "settings.db");
            ASSERT_FALSE(stored.FilePath().empty());
            // Killed after steps 3 to 13, the file must show nothing of the run; after step 14 it
            // must show the game, the 3 apples, the tutorial flag and both queued actions. All of
            // it therefore has to appear as one change between the reports of steps 13 and 14.
            // Adding or removing a step before that point moves this number and the loop's upper
            // limit.
            const bool whole = killAfter >= 14;
            EXPECT_EQ(stored.GetInt("TotalGames"), whole ? 1 : 0);
            EXPECT_EQ(stored.GetInt("MeleRosse"), whole ? 3 : 0);
            EXPECT_EQ(stored.GetInt("Tutorial"), whole ? 1 : 0);
            // The queue lives in the same file as the profile, so one check of the file covers
            // both.
            const std::string queue = stored.GetString("api_background");
            EXPECT_EQ(queue.find("RESULT") != std::string::npos, whole) << queue;
            EXPECT_EQ(queue.find("/unlock") != std::string::npos, whole) << queue;
        }
        // The killed child never reached the destructor that removes its folder, so the parent
        // does it.
        std::filesystem::remove_all(folder);
    }
}

// Fractions are cut off, not rounded: 3599.5 stays 59:59. 3725 is 1 x 3600 + 2 x 60 + 5, hence
// 01:02:05. Negative and NaN inputs both read as zero, and hours grow to a third digit instead of
// wrapping.
TEST(RunTime, LabelsShowMinutesAndSecondsAndHoursFromOneHourOn) {
    const struct {
        double seconds;
        const char* shown;
    } cases[] = {
        {0, "00:00"},  {0.99, "00:00"},         {59, "00:59"},         {60, "01:00"},
        {61, "01:01"}, {3599.5, "59:59"},       {3600, "01:00:00"},    {3725, "01:02:05"},
        {-4, "00:00"}, {std::nan(""), "00:00"}, {360000, "100:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatRunTime(c.seconds), c.shown) << c.seconds;
}

// The HUD as played: time counting, counters following the player, the key
// shown only while held, the hearts filled as the health.
TEST(RunHud, FollowsThePlayer) {
    RunWorld run;
    ASSERT_TRUE(run.UntilPlaying());
    LocalBunnyPlayer& player = *run.world->Player();
    run.world->Frames(1);
    auto shot = BixGameSessionUI::HudSnapshot();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->apples, "0");
    EXPECT_FALSE(shot->key);
    EXPECT_EQ(shot->hearts, player.MaxHealth);
    ASSERT_NE(run.Ui()->PlayerIcon.Get(), nullptr);
    EXPECT_NE(run.Ui()->PlayerIcon.Get()->Sprite, nullptr) << "the health bar is linked by the HUD, with the icon";

    const std::string before = shot->time;
    player.Apple = 12;
    player.GoldenApple = 3;
    player.HasDoorKey = true;
    player.Health = 1;
    run.world->Frames(2 * SECOND);
    shot = BixGameSessionUI::HudSnapshot();
    EXPECT_EQ(shot->apples, "12");
    EXPECT_EQ(shot->golden_apples, "3");
    EXPECT_TRUE(shot->key);
    EXPECT_EQ(shot->hearts, 1);
    // Two seconds of frames are enough to change the seconds shown, whatever fraction the clock
    // started on.
    EXPECT_NE(shot->time, before);
    EXPECT_EQ(shot->time.size(), 5u) << shot->time;

    // Played with keys, the touch controls fade out; the HUD stays.
    run.world->Key("Right", true);
    // Half a second with the key held gives the fade time to act, so a HUD graphic caught up in it
    // would be below 1.
    run.world->Frames(SECOND / 2);
    run.world->Key("Right", false);
    for (Engine::Graphic* g : run.Ui()->PlayerHealthBar.Get()->Object().GetComponentsInChildren<Engine::Graphic>(true))
        EXPECT_EQ(g->Fade, 1) << g->Object().Name();
    EXPECT_EQ(run.Ui()->FinishTimeLabelUI.Get()->Fade, 1);
    EXPECT_EQ(run.Ui()->UIAppleCounter.Get()->TextCounter.Get()->Fade, 1);

    run.world->Session()->EndsAt = Engine::Time::UtcNow() + std::chrono::seconds(90);
    run.world->Frames(1);
    // One frame after the end time is set, about 89.98 s remain, and the fraction is cut off:
    // 01:29, not 01:30.
    EXPECT_EQ(BixGameSessionUI::HudSnapshot()->time, "01:29");
}

// The action button shows the power-up's picture and its shots, none when unlimited.
TEST(RunHud, ActionButtonShowsThePowerUpAndItsAmmunition) {
    class StandInPowerUp : public AbstractPowerUp {
    public:
        void TryTriggerPower(LocalBunnyPlayer&) override {}
    };
    RunWorld run;
    ASSERT_TRUE(run.UntilPlaying());
    LocalBunnyPlayer& player = *run.world->Player();
    BixGameSessionUI& ui = *run.Ui();
    auto* power = player.Object().AddComponent<StandInPowerUp>();
    power->ButtonImage = Engine::Sprite::FromBitmap(Engine::Bitmap(4, 4));
    // 999 shows no number, and 998 next to it shows that the limit is exact. The last row keeps 3
    // shots but takes the power-up away, so a counter still reading the dropped one would be
    // caught.
    const struct {
        bool held;
        std::int32_t ammo;
        const char* counter;
    } cases[] = {{true, 3, "3"}, {true, 998, "998"}, {true, 999, ""}, {false, 3, ""}};
    for (const auto& c : cases) {
        power->Ammo = c.ammo;
        player.PowerUp = c.held ? power : nullptr;
        run.world->Frames(1);
        EXPECT_EQ(ui.ActionButtonCounter.Get()->GetText(), c.counter) << c.ammo;
        EXPECT_EQ(ui.ActionButtonImage.Get()->OverrideSprite, c.held ? power->ButtonImage : nullptr);
        EXPECT_EQ(ui.oldSprite, c.held ? power->ButtonImage : nullptr);
    }
}

// Every pausing window holds the game on its own: closing one never starts
// the game under another. Escape closes the topmost window, one a press, and
// opens the pause window when none is open.
TEST(PauseHolds, GameStandsStillWhileAnyWindowHoldsIt) {
    // Does the least a pausing window must: it takes a hold and joins the window stack on opening,
    // and undoes both on closing.
    class StandInPupScreen : public Engine::Component, public IUnlockedPupScreen {
    public:
        void OpenFor(std::int32_t) override {
            hold.Hold();
            Engine::Handle<StandInPupScreen> self(this);
            // Escape reaches the window through this callback. The handle gives null once the
            // component is gone, so a late call does nothing.
            Engine::WindowStack::Opened(*this, [self] {
                if (auto* s = self.Get()) s->Close();
            });
        }
        void Close() {
            hold.Release();
            Engine::WindowStack::Closed(*this);
        }
        Engine::PauseHold hold;
    };
    enum class Do { OpenPause, ClosePause, OpenPup, ClosePup, StartCurtain, CurtainHolds, CurtainCovers, Escape };
    struct Step {
        Do action;
        float scale;
    };
    // Each step pairs an action with the time scale expected after it. In the fourth order the
    // curtain's own hold ends when it covers, yet the scale stays 0 until the puppy window closes
    // too. In the last, the first Escape closes the puppy window and leaves the pause window
    // holding, the second closes that, the third opens it again and the fourth closes it.
    const std::vector<std::vector<Step>> orders = {
        {{Do::OpenPause, 0}, {Do::OpenPup, 0}, {Do::ClosePause, 0}, {Do::ClosePup, 1}},
        {{Do::OpenPup, 0}, {Do::OpenPause, 0}, {Do::ClosePup, 0}, {Do::ClosePause, 1}},
        {{Do::OpenPause, 0}, {Do::StartCurtain, 0}, {Do::CurtainCovers, 0}, {Do::ClosePause, 1}},
        {{Do::StartCurtain, 1}, {Do::CurtainHolds, 0}, {Do::OpenPup, 0}, {Do::CurtainCovers, 0}, {Do::ClosePup, 1}},
        {{Do::StartCurtain, 1}, {Do::CurtainHolds, 0}, {Do::CurtainCovers, 1}},
        {{Do::OpenPause, 0}, {Do::OpenPup, 0}, {Do::Escape, 0}, {Do::Escape, 1}, {Do::Escape, 0}, {Do::Escape, 1}},
    };
    RunWorld run;
    ASSERT_TRUE(run.UntilPlaying());
    BixGameSessionUI& ui = *run.Ui();
    auto* pup = ui.Object().AddComponent<StandInPupScreen>();
    ASSERT_EQ(ui.UnlockedPupScreenLink(), pup);
    auto* curtain = Engine::FindObjectOfType<TransitionController>();
    ASSERT_NE(curtain, nullptr);
    for (std::size_t o = 0; o < orders.size(); ++o) {
        SCOPED_TRACE("order " + std::to_string(o));
        bool covered = false;
        for (std::size_t i = 0; i < orders[o].size(); ++i) {
            const Step& step = orders[o][i];
            switch (step.action) {
            case Do::OpenPause: ui.Pause.Get()->Open(); break;
            case Do::ClosePause: ui.Pause.Get()->Close(); break;
            case Do::OpenPup: ui.UnlockedPupScreenLink()->OpenFor(1); break;
            case Do::ClosePup: pup->Close(); break;
            case Do::StartCurtain:
                covered = false;
                // The flag is set when the curtain covers the screen. Some orders wait for that
                // with the time scale at 0, so the curtain has to move without game time.
                curtain->StartTransition(nullptr, AnimTypeEnum::FromLeft, [&covered] { covered = true; });
                break;
            case Do::CurtainHolds: ASSERT_TRUE(run.world->Until([&] { return curtain->HoldsPause(); }, SECOND)); break;
            case Do::CurtainCovers: ASSERT_TRUE(run.world->Until([&] { return covered; }, 2 * SECOND)); break;
            case Do::Escape:
                // Held for one frame and then let go; the frame after the switch passes with the
                // key up, so the next Escape counts as a new press.
                run.world->Key("Escape", true);
                run.world->Frames(1);
                run.world->Key("Escape", false);
                break;
            }
            run.world->Frames(1);
            EXPECT_EQ(Engine::Time::TimeScale(), step.scale) << "after step " << i;
        }
        // Letting the curtain finish, with no window left open, gives the next order a clean start
        // at scale 1.
        ASSERT_TRUE(run.world->Until([&] { return !curtain->IsRunning; }, 2 * SECOND));
        EXPECT_FALSE(Engine::WindowStack::AnyOpen());
    }
}

// The game manager and the sign-in exist before the first scene's own objects
// are built, whatever scene comes first, and stay the same ones across loads;
// the sign-in has the desktop account to sign in with.
TEST(ProcessWide, ManagerAndSignInComeFirstAndOnce) {
    // Does without RunWorld, because here the test itself must decide what exists before the very
    // first scene load.
    const auto folder = std::filesystem::temp_directory_path() / ("pups-wide-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        Engine::LogCapture log;
        Engine::SettingsStore store(folder / "settings.db");
        VandrelApi::Settings settings = VandrelApi::DefaultSettings();
        settings.Store = &store;
        VandrelApi api(settings);
        ProcessWideOptions& options = ProcessWideOptions::Next();
        options.Store = &store;
        options.Auth.Api = &api;
        options.Auth.IsReachable = [] { return false; };
        Engine::Runtime runtime;
        runtime.SetHeadless(true);
        InstallProcessWideStep();
        bool seenAtBuild = false;
        // Both builders only note whether the manager and the sign-in exist at the moment their
        // scene is built.
        for (const char* name : {"First", "Second"})
            Engine::SceneManager::Register(name, [&seenAtBuild](Engine::Scene&) {
                seenAtBuild = GameManager::Singleton && Engine::FindObjectOfType<VandrelAuth>(true);
            });
        Engine::SceneManager::LoadScene("First");
        EXPECT_TRUE(seenAtBuild);
        GameManager* manager = GameManager::Singleton;
        VandrelAuth* auth = VandrelAuth::Instance;
        ASSERT_NE(auth, nullptr);
        EXPECT_NE(auth->Platform, nullptr) << "signs in through the desktop account";
        runtime.RunFrames(2, 1.0f / 60);
        // Cleared so that a true value below can only come from the second scene's build.
        seenAtBuild = false;
        Engine::SceneManager::LoadScene("Second");
        runtime.RunFrames(2, 1.0f / 60);
        EXPECT_TRUE(seenAtBuild);
        EXPECT_EQ(GameManager::Singleton, manager);
        EXPECT_EQ(VandrelAuth::Instance, auth);
        // Equal pointers alone would not reveal a second copy living beside the first, so the
        // objects are counted too.
        EXPECT_EQ(Engine::FindObjectsOfType<GameManager>().size(), 1u);
        EXPECT_EQ(Engine::FindObjectsOfType<VandrelAuth>().size(), 1u);
        // The options point at the store and client of this block, so they are emptied before
        // those two are destroyed.
        ProcessWideOptions::Next() = {};
    }
    std::filesystem::remove_all(folder);
}
