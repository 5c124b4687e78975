// The home scene as it is built: which screen a carried-over run or a new
// player sees, the summary's values and buttons by keyboard, and the
// freed-puppy screen over a game.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "game/BixGameSession.h"
#include "game/CanvasShowScreen.h"
#include "game/CharactersDatabase.h"
#include "game/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/input/GameInput.h"
#include "platform/input/KeyBindings.h"
#include "platform/picture/Graphics.h"
#include "platform/picture/Image.h"
#include "platform/picture/MenuNavigation.h"
#include "platform/picture/PictureSystem.h"
#include "platform/picture/PixelText.h"
#include "platform/picture/RectTransform.h"
#include "platform/picture/WindowStack.h"
#include "platform/store/SettingsStore.h"
#include "screens/EndGameSummaryController.h"
#include "screens/HomeScene.h"
#include "screens/UIBarController.h"
#include "screens/UIPuppyButtonController.h"
#include "screens/UnlockedPupScreenController.h"

using namespace Pups;

namespace {
// Runs the screens in a real runtime, without a window, and drives them by simulated keys. A test
// prepares the profile and perhaps a finished run, loads the home scene and then reads which
// tagged screen is active, what its labels say and what was logged. The manager and the run live
// on objects that survive the scene load, which is how their values reach the new scene. Input and
// screen changes take effect as frames run, so the helpers pair each action with some frames. The
// freed-puppy tests skip the home scene and add their screen to the active one.
constexpr float FRAME = 1 / 60.0f;

// The process id keeps test programs running side by side apart, and the counter does so for tests
// within one process: process 4321 gets pups-screens-4321-0, then pups-screens-4321-1. Removing
// the folder first clears what an earlier process with the same id may have left.
std::filesystem::path FreshFolder() {
    static int counter = 0;
    auto folder = std::filesystem::temp_directory_path() /
                  ("pups-screens-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// The defaults describe a lost run with nothing collected, so a test names just the values it
// cares about and Carry({}) is a plain defeat.
struct FinishedRun {
    bool won = false;
    std::int32_t apples = 0, golden = 0, startExp = 0;
    float seconds = 0;
};

// The order of the members matters: the store opens its file inside the folder, and the input is
// built on the runtime, so each must come after what it uses. The manager is owned by its game
// object; the pointer here is for access.
class ScreensTest : public ::testing::Test {
protected:
    std::filesystem::path folder = FreshFolder();
    Engine::LogCapture log;
    Engine::SettingsStore store{folder / "settings.db"};
    Engine::Runtime runtime;
    Engine::GameInput input{runtime, nullptr, nullptr, Engine::InputSystem::Options{.Gamepads = false}};
    GameManager* manager = nullptr;

    ScreensTest() {
        // The window stack is reached through static calls and is not part of the fixture, so
        // windows left open by an earlier test are closed before this one starts.
        while (Engine::WindowStack::CloseTopmost()) {}
        Engine::SceneManager::Register(HOME_SCENE, BuildHomeScene);
        // A stand-in gameplay scene: what matters here is that it is loaded.
        Engine::SceneManager::Register("GamePlayScene", [](Engine::Scene& scene) { scene.CreateObject("Played"); });
        Engine::GameObject* o = Engine::SceneManager::GetActiveScene().CreateObject("GameManager");
        manager = o->AddComponent<GameManager>(IllustratedCharactersDatabase(), &store);
        // Home() replaces the active scene; without this the manager and its profile would go with
        // the old one.
        Engine::DontDestroyOnLoad(o);
    }
    ~ScreensTest() override { std::filesystem::remove_all(folder); }

    /// The profile's current puppy owned, with this much experience.
    void Owns(std::int32_t exp) {
        VDPuppyLink link;
        link.IdPuppy = manager->CurrentCharacter();
        link.Unlocked = 2;
        link.Exp = exp;
        // The entry is stored under the current puppy's id, so a test that wants another puppy has
        // to select it before calling this. A second call for the same puppy replaces its
        // experience.
        manager->Storage.PlayersPuppies[link.IdPuppy] = link;
    }

    /// A finished run carried over from the gameplay scene.
    BixGameSession* Carry(const FinishedRun& run) {
        Engine::GameObject* o = Engine::SceneManager::GetActiveScene().CreateObject("GameSession");
        auto* session = o->AddComponent<BixGameSession>();
        session->State = BixGameSession::StateEnum::Finish;
        session->HasWon = run.won;
        session->GameStats = std::make_shared<StatisticsRef>();
        session->GameStats->Apple = run.apples;
        session->GameStats->GoldenApple = run.golden;
        // This is the experience before the run. What the run gained is not stored here: it shows
        // as the difference from the profile's own value, set through Owns.
        session->GameStats->ExpIniziale = run.startExp;
        session->RealGameplayTime = run.seconds;
        // The session is made in the scene that Home() is about to leave, so it has to be kept
        // across the load for the summary to find it.
        Engine::DontDestroyOnLoad(o);
        return session;
    }

    // One frame after the load lets the new scene start before a test looks at it. A failed ASSERT
    // leaves just this method, and the calling test goes on.
    void Home() {
        Engine::SceneManager::LoadScene(HOME_SCENE);
        Frames(1);
        ASSERT_EQ(Engine::SceneManager::GetActiveScene().Name(), HOME_SCENE);
    }
    void Frames(int n) { runtime.RunFrames(n, FRAME); }
    // Changes the state of the key without running a frame, so the caller must run some before
    // expecting a reaction. This is also what lets a test hold a key across a scene load.
    void Key(const char* name, bool down) {
        const auto key = Engine::KeyFromName(name);
        ASSERT_TRUE(key) << name;
        if (down)
            input.Input().Desktop().KeyDown(*key);
        else
            input.Input().Desktop().KeyUp(*key);
    }
    // The key stays down for two frames and up for two, so both the press and the release are
    // seen, and a following Tap of the same key counts as a new press.
    void Tap(const char* name) {
        Key(name, true);
        Frames(2);
        Key(name, false);
        Frames(2);
    }

    // Sorted, so that a comparison does not depend on the order in which the objects are found.
    // Hidden screens must not appear: the tests expect an empty list while the freed-puppy screen
    // is closed.
    static std::vector<std::string> Shown() {
        std::vector<std::string> names;
        for (Engine::GameObject* o : Engine::GameObject::FindGameObjectsWithTag(SCREEN_TAG)) names.push_back(o->Name());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Text(const char* path) {
        Engine::GameObject* o = Screen()->FindChild(path);
        auto* t = o ? o->GetComponent<Engine::PixelText>() : nullptr;
        return t ? t->GetText() : "<none>";
    }
    // Null when no screen is shown and also when several are, so a test cannot pick one of two by
    // accident.
    static Engine::GameObject* Screen() {
        auto shown = Engine::GameObject::FindGameObjectsWithTag(SCREEN_TAG);
        return shown.size() == 1 ? shown.front() : nullptr;
    }
    // A session already marked for destruction may still be found, so it is left out of the count.
    static int Sessions() {
        int n = 0;
        for (BixGameSession* s : Engine::FindObjectsOfType<BixGameSession>(true)) n += s->IsDestroying() ? 0 : 1;
        return n;
    }
};

TEST_F(ScreensTest, TheFirstScreenFollowsTheCarriedRun) {
    struct Case {
        const char* name;
        bool carried, won;
        const char* shown;
    } cases[] = {
        {"won", true, true, "VictoryScreen"},
        {"lost", true, false, "DefeatScreen"},
        {"no run", false, false, "HomeScreen"},
    };
    // The cases share one fixture. If the run of the "lost" case outlived its summary, the "no
    // run" case would open on a summary too.
    for (const Case& c : cases) {
        if (c.carried) Carry({.won = c.won});
        Home();
        EXPECT_EQ(Shown(), std::vector<std::string>{c.shown}) << c.name;
        // Leave for the next case: the run goes with its summary.
        if (Engine::GameObject* s = Screen()) s->SetActive(false);
        Frames(1);
        ASSERT_EQ(Sessions(), 0) << c.name;
    }
}

TEST_F(ScreensTest, HomeShowsThePuppyOfTheProfile) {
    // The last puppy of the roster is chosen before the scene loads, so the picture has to follow
    // the profile.
    const DatabaseCharacterInfo& puppy = manager->CharactersRoster->Puppies.back();
    manager->SetCurrentCharacter(puppy.ServerIndex);
    Home();
    ASSERT_EQ(Shown(), std::vector<std::string>{"HomeScreen"});
    EXPECT_EQ(Screen()->FindChild("Puppy")->GetComponent<Engine::Image>()->Sprite, puppy.Preview);
}

TEST_F(ScreensTest, TheStarterChoiceShowsForANewPlayerOnlyWhenItsSlotIsSet) {
    struct Case {
        const char* name;
        bool hasStarter, slotSet, carried;
        const char* shown;
    } cases[] = {
        {"new player", false, true, false, "Starter"},
        {"slot unset", false, false, false, "Home"},
        {"has a starter", true, true, false, "Home"},
        {"a run first", false, true, true, "Defeat"},
    };
    for (const Case& c : cases) {
        // An earlier case may have given the player a puppy, which would hide the starter choice
        // in this one.
        manager->Storage.PlayersPuppies.clear();
        if (c.hasStarter) Owns(0);
        BixGameSession* session = c.carried ? Carry({}) : nullptr;
        // Four bare objects stand for the screens, so this checks the choice itself and not the
        // home scene's content.
        Engine::Scene& scene = Engine::SceneManager::CreateScene(std::string("Choice ") + c.name);
        Engine::GameObject* slots[4];
        const char* names[] = {"Victory", "Defeat", "Home", "Starter"};
        for (int i = 0; i < 4; ++i) {
            slots[i] = scene.CreateObject(names[i]);
            slots[i]->SetTag(SCREEN_TAG);
            slots[i]->SetActive(false);
        }
        auto* chooser = scene.CreateObject("Canvas")->AddComponent<CanvasShowScreen>();
        // The chooser is switched off while its slots are filled and on again afterwards. No frame
        // runs before the check, so the choice must be made on enabling, with all the slots in
        // place.
        chooser->SetEnabled(false);
        chooser->VictoryScreen = slots[0];
        chooser->DefeatScreen = slots[1];
        chooser->HomeScreen = slots[2];
        if (c.slotSet) chooser->SelectStarterScreen = slots[3];
        chooser->SetEnabled(true);
        // Every active slot is collected, so opening two screens at once fails as well as opening
        // the wrong one.
        std::vector<std::string> shown;
        for (int i = 0; i < 4; ++i)
            if (slots[i]->ActiveSelf()) shown.push_back(names[i]);
        EXPECT_EQ(shown, std::vector<std::string>{c.shown}) << c.name;
        // The slots carry the tag that Shown and Screen search for, and the session outlives
        // scenes, so both are removed; the frame after lets that finish before the next case.
        for (Engine::GameObject* o : slots) Engine::Destroy(o);
        if (session) Engine::Destroy(&session->Object());
        Frames(1);
    }
}

TEST_F(ScreensTest, TheSummaryShowsTheRunAndFillsTheBarFromTheStartingExperience) {
    // 150 at the start of the run, 100 gained: the end of the run has stored 250.
    Owns(250);
    // 3725.8 seconds are 1 hour, 2 minutes and 5 seconds; the fraction is dropped, not rounded up.
    Carry({.won = true, .apples = 7, .golden = 2, .startExp = 150, .seconds = 3725.8f});
    Home();
    ASSERT_EQ(Shown(), std::vector<std::string>{"VictoryScreen"});
    EXPECT_EQ(Text("Panel/MeleRosseGroup/MeleRosse"), "7");
    EXPECT_EQ(Text("Panel/MeleOroGroup/MeleOro"), "2");
    EXPECT_EQ(Text("Panel/TotalTimeGroup/TotalTime"), "01:02:05");
    EXPECT_TRUE(Screen()->FindChild("Panel/LabelEndVictory")->ActiveSelf());
    EXPECT_FALSE(Screen()->FindChild("Panel/LabelEndGameOver")->ActiveSelf());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Message, "Manager.ExpIniziale: 150"));
    EXPECT_EQ(Text("Panel/PuppySelected/Name"), manager->CurrentPuppy()->PuppyName());

    auto* bar = Screen()->FindChild("Panel/PuppySelected/ExpBar")->GetComponent<UIBarController>();
    // The bar starts from the run's starting experience: 150 of the 200 in level 1. The stored 250
    // is 50 past that level, so it ends at 50 of the 400 in level 2.
    EXPECT_EQ(bar->Display, "150/200");
    EXPECT_EQ(Text("Panel/PuppySelected/Level"), "1");
    // Four seconds of frames: the bar rests for the first second and fills after it.
    Frames(60 * 4);
    EXPECT_EQ(bar->Display, "50/400");
    EXPECT_EQ(Text("Panel/PuppySelected/Level"), "2");
}

TEST_F(ScreensTest, ALostRunShowsGameOver) {
    Carry({.won = false, .seconds = 59});
    Home();
    ASSERT_EQ(Shown(), std::vector<std::string>{"DefeatScreen"});
    EXPECT_TRUE(Screen()->FindChild("Panel/LabelEndGameOver")->ActiveSelf());
    EXPECT_FALSE(Screen()->FindChild("Panel/LabelEndVictory")->ActiveSelf());
    EXPECT_EQ(Text("Panel/TotalTimeGroup/TotalTime"), "00:59");
}

TEST_F(ScreensTest, ContinueIsTheDefaultAndLeavingTheSummaryRemovesTheRun) {
    Carry({.won = true});
    Home();
    auto* nav = Screen()->GetComponent<Engine::MenuNavigation>();
    ASSERT_NE(nav->Focused(), nullptr);
    EXPECT_EQ(nav->Focused()->Object().Name(), "ContinueButton");
    // No arrow key comes first, so this also proves that Return works on the button focused by
    // default.
    Tap("Return");
    EXPECT_EQ(Shown(), std::vector<std::string>{"HomeScreen"});
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Message, "Main Menu"));
    EXPECT_EQ(Sessions(), 0);
    // So the next run starts with a session of its own.
    Tap("Return");
    // The second Return acts on the home screen's own focused button, which starts the game.
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().Name(), "GamePlayScene");
}

TEST_F(ScreensTest, NewGameByKeysLogsRemovesTheRunAndLoadsTheGameplayScene) {
    Carry({.won = false});
    Home();
    // ContinueButton has the focus at first, and NewGameButton lies to its left.
    Tap("Left");
    auto* nav = Screen()->GetComponent<Engine::MenuNavigation>();
    ASSERT_NE(nav->Focused(), nullptr);
    EXPECT_EQ(nav->Focused()->Object().Name(), "NewGameButton");
    Tap("Space");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Message, "New Game"));
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().Name(), "GamePlayScene");
    EXPECT_EQ(Sessions(), 0);
}

TEST_F(ScreensTest, AKeyHeldAsTheSummaryOpensIsIgnoredUntilPressedAgain) {
    Carry({.won = true});
    // The key goes down before the scene loads and stays down. Neither the ten frames of holding
    // nor the release may count as a press; the first full Tap afterwards does.
    Key("Return", true);
    Frames(1);
    Home();
    Frames(10);
    EXPECT_EQ(Shown(), std::vector<std::string>{"VictoryScreen"});
    Key("Return", false);
    Frames(2);
    EXPECT_EQ(Shown(), std::vector<std::string>{"VictoryScreen"});
    Tap("Return");
    EXPECT_EQ(Shown(), std::vector<std::string>{"HomeScreen"});
}

TEST_F(ScreensTest, EscapeOnTheSummaryGoesOnToHome) {
    Carry({.won = true});
    Home();
    Tap("Escape");
    EXPECT_EQ(Shown(), std::vector<std::string>{"HomeScreen"});
}

TEST_F(ScreensTest, TheOtherButtonsOnlyLog) {
    Carry({});
    Home();
    auto* view = Screen()->GetComponent<EndGameSummaryController>();
    ASSERT_NE(view, nullptr);
    view->Bookmark();
    view->ShareMap();
    view->WatchAD();
    const auto lines = log.Lines(Engine::LogLevel::Message);
    // Each text must match a whole log line, so a longer message containing "Share" would not do.
    for (const char* line : {"Bookmark", "Share", "Watch ad"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    EXPECT_EQ(Shown(), std::vector<std::string>{"DefeatScreen"});
    // None of the three may leave the summary, so the run is still there.
    EXPECT_EQ(Sessions(), 1);
}

/// Pixels of the focus frame's gold within `r` grown by `margin`.
int GoldAround(const Engine::Bitmap& frame, Engine::RectF r, float margin) {
    int gold = 0;
    // The focus frame reaches outside the button, so the search area is the button's rectangle
    // widened on all four sides.
    for (int y = static_cast<int>(r.y - margin); y < static_cast<int>(r.Bottom() + margin); ++y)
        for (int x = static_cast<int>(r.x - margin); x < static_cast<int>(r.Right() + margin); ++x) {
            const Engine::Rgba8 p = frame.Get(x, y);
            // A colour such as (255, 200, 60) counts; white fails because its green is above the
            // range, and a dark brown because its red is too low.
            gold += p.r > 230 && p.g > 180 && p.g < 230 && p.b < 110 ? 1 : 0;
        }
    return gold;
}

TEST_F(ScreensTest, TheFocusedButtonWearsAFrameThatMovesWithTheFocus) {
    auto graphics = Engine::Graphics::CreateOffscreen();
    ASSERT_TRUE(graphics);
    Engine::PictureSystem picture(*graphics);
    Owns(250);
    // The button is looked up at each call, so this works while a summary is the one shown screen
    // and gives the rectangle of that summary.
    const auto rect = [](const char* button) {
        return Screen()->FindChild(std::string("Panel/") + button)->GetComponent<Engine::RectTransform>()->ScreenRect();
    };
    const auto draw = [&](const std::string& name) {
        // The request has to come before the frame that it captures. If no picture comes back, an
        // empty bitmap is returned, which the first check reports.
        picture.RequestCapture();
        // PUPS_SCREENSHOT_DIR keeps the pictures for a look.
        if (const char* dir = std::getenv("PUPS_SCREENSHOT_DIR"))
            picture.RequestScreenshot(std::string(dir) + "/" + name + ".png");
        Frames(1);
        return picture.CapturedFrame().value_or(Engine::Bitmap());
    };
    for (bool won : {true, false}) {
        const std::string name = won ? "victory" : "defeat";
        Carry({.won = won, .apples = 12, .golden = 3, .startExp = 150, .seconds = 754});
        Home();
        Frames(60 * 3);
        const Engine::Bitmap first = draw(name);
        ASSERT_FALSE(first.Empty());
        EXPECT_GT(GoldAround(first, rect("ContinueButton"), 24), 2000) << name;
        // Zero also depends on the layout: the area grown by 24 around one button must not reach
        // the frame of the other.
        EXPECT_EQ(GoldAround(first, rect("NewGameButton"), 24), 0) << name;
        Tap("Left");
        const Engine::Bitmap moved = draw(name + "-new-game");
        EXPECT_GT(GoldAround(moved, rect("NewGameButton"), 24), 2000) << name;
        EXPECT_EQ(GoldAround(moved, rect("ContinueButton"), 24), 0) << name;
        // Focus returns to ContinueButton so that Return closes the summary and takes its run
        // along; the defeat round then starts without the victory's session.
        Tap("Right");
        Tap("Return");
        ASSERT_EQ(Shown(), std::vector<std::string>{"HomeScreen"}) << name;
    }
}

// Adds the freed-puppy screen, hidden, to the active scene in place of loading the home scene, and
// runs a frame so that it has started before a test opens it.
class UnlockedPupTest : public ScreensTest {
protected:
    UnlockedPupTest() {
        AddUnlockedPupScreen(Engine::SceneManager::GetActiveScene());
        Frames(1);
    }
    // Finds the screen by its interface, casting each component in turn, and gives null when none
    // offers it. The lookup must work while the screen is hidden, because that is when a game
    // would open it.
    static IUnlockedPupScreen* Link() {
        for (Engine::Component* c : Engine::FindObjectsOfType<Engine::Component>())
            if (auto* link = dynamic_cast<IUnlockedPupScreen*>(c)) return link;
        return nullptr;
    }
    const DatabaseCharacterInfo& Puppy() const { return manager->CharactersRoster->Puppies.back(); }
};

TEST_F(UnlockedPupTest, OpenForNamesThePuppyAndPausesUntilClosed) {
    IUnlockedPupScreen* link = Link();
    ASSERT_NE(link, nullptr) << "findable while hidden";
    EXPECT_EQ(Shown(), std::vector<std::string>{});
    link->OpenFor(Puppy().ServerIndex);
    Frames(1);
    ASSERT_EQ(Shown(), std::vector<std::string>{"UnlockedPupScreen"});
    EXPECT_EQ(Text("Panel/UnlockedText"), "You freed " + Puppy().Name + "!");
    EXPECT_EQ(Text("Panel/PuppyName"), Puppy().Name);
    EXPECT_EQ(Text("Panel/PuppyDescription"), Puppy().Description);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Message, Puppy().Name));
    EXPECT_EQ(Engine::Time::TimeScale(), 0);
    EXPECT_NE(dynamic_cast<UnlockedPupScreenController*>(Engine::WindowStack::Topmost()), nullptr);
    {
        // Its one button has the focus, and shows it.
        auto graphics = Engine::Graphics::CreateOffscreen();
        ASSERT_TRUE(graphics);
        Engine::PictureSystem picture(*graphics);
        picture.RequestCapture();
        if (const char* dir = std::getenv("PUPS_SCREENSHOT_DIR"))
            picture.RequestScreenshot(std::string(dir) + "/unlocked-pup.png");
        Frames(1);
        const auto* close = Screen()->FindChild("Panel/CloseButton")->GetComponent<Engine::RectTransform>();
        EXPECT_GT(GoldAround(picture.CapturedFrame().value_or(Engine::Bitmap()), close->ScreenRect(), 24), 1500);
    }

    // Game time stands still while the screen is open, so the button has to react in frames that
    // run at time scale 0.
    Tap("Return");
    EXPECT_EQ(Shown(), std::vector<std::string>{});
    EXPECT_EQ(Engine::Time::TimeScale(), 1);
    EXPECT_FALSE(Engine::WindowStack::AnyOpen());
}

TEST_F(UnlockedPupTest, ClosingItLeavesAnotherPauseInPlace) {
    struct Case {
        const char* name;
        bool otherHeld;
        bool closeByStack;
        float scaleAfter;
    } cases[] = {
        {"alone, by its button", false, false, 1},
        {"alone, by back", false, true, 1},
        {"over a pause window", true, false, 0},
        {"over a pause window, by back", true, true, 0},
    };
    for (const Case& c : cases) {
        // An independent hold plays the part of a pause window. The screen may give up just its
        // own hold on closing, so the scale goes back to 1 when it was alone and stays 0 while
        // this one is held.
        Engine::PauseHold other;
        if (c.otherHeld) other.Hold();
        Link()->OpenFor(Puppy().ServerIndex);
        Frames(1);
        EXPECT_EQ(Engine::Time::TimeScale(), 0) << c.name;
        // Closing through the stack runs no frame before the checks, so the screen must be hidden
        // and its hold released within the call itself.
        if (c.closeByStack)
            EXPECT_TRUE(Engine::WindowStack::CloseTopmost()) << c.name;
        else
            Tap("Return");
        EXPECT_EQ(Shown(), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(Engine::Time::TimeScale(), c.scaleAfter) << c.name;
    }
}

TEST_F(UnlockedPupTest, ASecondPuppyWhileOpenReplacesTheFirst) {
    const auto& puppies = manager->CharactersRoster->Puppies;
    Link()->OpenFor(puppies.front().ServerIndex);
    Frames(1);
    Link()->OpenFor(puppies.back().ServerIndex);
    Frames(1);
    EXPECT_EQ(Text("Panel/PuppyName"), puppies.back().Name);
    // Opening again must reuse the window already on the stack: a second entry would need a second
    // close.
    EXPECT_EQ(Engine::WindowStack::Count(), 1u);
}
} // namespace
