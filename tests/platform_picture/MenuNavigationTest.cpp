// Menu buttons by keyboard and pad: the default focus, moving it, pressing,
// going back, and keys held as a screen opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/picture/MenuNavigation.h"
#include "platform/picture/RectTransform.h"
#include "platform/picture/UiFactory.h"
#include "platform/picture/WindowStack.h"

using namespace Engine;

namespace {

// NextFocus takes a starting index and a direction and returns the index to move to, or -1 when
// nothing lies that way or the start is not in the list. From 3 to the right, measured between
// centres with sideways doubled, button 4 costs 400 + 2 * 20 = 440 and button 2 costs 200 + 2 *
// 200 = 600, so 4 wins.
TEST(NextFocus, TheNearestButtonThatWay) {
    // y down: a row of three at the top, one wide button below the middle.
    const std::vector<RectF> rects = {
        {0, 0, 100, 50}, {200, 0, 100, 50}, {400, 0, 100, 50}, {180, 200, 140, 50}, {600, 220, 100, 50}};
    struct Case {
        int from, dx, dy, to;
    } cases[] = {
        {0, 1, 0, 1},
        {1, 1, 0, 2},
        {2, 1, 0, 4},
        {0, -1, 0, -1},
        {1, -1, 0, 0},
        {1, 0, 1, 3},
        // Straight below beats nearer but aside: sideways counts double.
        {0, 0, 1, 3},
        {3, 0, -1, 1},
        {1, 0, -1, -1},
        {3, 1, 0, 4},
        {7, 1, 0, -1},
        {-1, 1, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextFocus(rects, c.from, c.dx, c.dy), c.to) << c.from << " by " << c.dx << "," << c.dy;
}

class MenuNavigationTest : public ::testing::Test {
protected:
    LogCapture log;
    Runtime runtime;
    // The key source installed by the constructor reads this on demand, so assigning it is how a
    // test presses keys.
    MenuKeys keys;
    std::vector<std::string> clicked;
    int backs = 0;
    GameObject* screen = nullptr;
    MenuNavigation* nav = nullptr;
    std::vector<Button*> buttons;

    MenuNavigationTest() {
        // The window stack is static and outlives a test; a window left on it would cover the next
        // test's screen.
        while (WindowStack::CloseTopmost()) {}
        MenuNavigation::SetKeySource([this] { return keys; });
        GameObject* canvas = Ui::CreateCanvas(SceneManager::GetActiveScene(), "Canvas");
        screen = Ui::CreateElement(*canvas, "Screen", {{0.5f, 0.5f}, {0, 0}, {1920, 1080}});
        for (const char* name : {"Left", "Middle", "Right"}) {
            // The list grows with each pass, so x comes out as -400, 0 and 400.
            const float x = buttons.size() * 400.0f - 400;
            Button* b = Ui::CreateButton(*screen, name, {{0.5f, 0.5f}, {x, 0}, {300, 100}}, name, Color::White());
            b->OnClick.AddListener([this, name] { clicked.push_back(name); });
            buttons.push_back(b);
        }
        Ui::CreateElement(*screen, "Highlight", {})->GetComponent<RectTransform>()->Stretch(-10, -10, -10, -10);
        // Hidden while the navigation is added and filled in, so its buttons and default are set
        // before a test opens the screen.
        screen->SetActive(false);
        nav = screen->AddComponent<MenuNavigation>();
        for (Button* b : buttons) nav->Buttons.emplace_back(b);
        nav->DefaultButton = buttons[1];
        nav->Highlight = screen->FindChild("Highlight");
        nav->OnBack.AddListener([this] { ++backs; });
    }
    // The installed source captures this fixture, so it must be removed before the fixture goes.
    ~MenuNavigationTest() override { MenuNavigation::SetKeySource({}); }

    void Frame() { runtime.RunFrames(1, 1 / 60.0f); }
    /// Holds the keys one frame, then lets go for one.
    void Tap(MenuKeys held) {
        // The empty frame afterwards matters: a key that stays down counts once, so a second Tap
        // without it would do nothing.
        keys = held;
        Frame();
        keys = {};
        Frame();
    }
    std::string Focused() const { return nav->Focused() ? nav->Focused()->Object().Name() : "none"; }
};

TEST_F(MenuNavigationTest, TheDefaultButtonHasTheFocusAndWearsTheHighlight) {
    screen->SetActive(true);
    Frame();
    EXPECT_EQ(Focused(), "Middle");
    EXPECT_EQ(nav->Highlight.Get()->Parent(), &buttons[1]->Object());
    EXPECT_TRUE(nav->Highlight.Get()->ActiveInHierarchy());
    EXPECT_GT(buttons[1]->Object().transform.LocalScale().x, 1);
    EXPECT_EQ(buttons[0]->Object().transform.LocalScale().x, 1);
}

TEST_F(MenuNavigationTest, DirectionsMovePressClicksTheFocusedOne) {
    screen->SetActive(true);
    Frame();
    struct Step {
        MenuKeys keys;
        const char* focused;
    } steps[] = {
        {{.Right = true}, "Right"}, {{.Right = true}, "Right"}, {{.Left = true}, "Middle"},
        {{.Left = true}, "Left"},   {{.Up = true}, "Left"},     {{.Down = true}, "Left"},
    };
    for (const Step& s : steps) {
        Tap(s.keys);
        EXPECT_EQ(Focused(), s.focused);
    }
    Tap({.Press = true});
    EXPECT_EQ(clicked, std::vector<std::string>{"Left"});
    // Held down, a direction moves once.
    keys = {.Right = true};
    // Ten frames held move the focus from Left to Middle and no further; a repeat would have
    // reached Right.
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(Focused(), "Middle");
}

TEST_F(MenuNavigationTest, HiddenOrDisabledButtonsAreSkipped) {
    screen->SetActive(true);
    Frame();
    buttons[2]->Interactable = false;
    Tap({.Right = true});
    EXPECT_EQ(Focused(), "Middle");
    buttons[1]->Object().SetActive(false);
    // The focus lost with its button comes back at the first usable one.
    Tap({.Right = true});
    // Middle is hidden and Right is disabled, which leaves Left.
    EXPECT_EQ(Focused(), "Left");
    Tap({.Press = true});
    EXPECT_EQ(clicked, std::vector<std::string>{"Left"});
}

TEST_F(MenuNavigationTest, KeysHeldAsTheScreenOpensDoNothingUntilReleased) {
    // The keys are already down one frame before the screen opens, so none of them is a fresh
    // press for it.
    keys = {.Right = true, .Press = true, .Back = true};
    Frame();
    screen->SetActive(true);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Focused(), "Middle");
    EXPECT_TRUE(clicked.empty());
    EXPECT_EQ(backs, 0);
    keys = {};
    Frame();
    Tap({.Press = true});
    EXPECT_EQ(clicked, std::vector<std::string>{"Middle"});
}

TEST_F(MenuNavigationTest, UnderAnotherWindowOnlyBackActs) {
    screen->SetActive(true);
    Frame();
    // The stack only needs a component to know the window by; a plain Button stands for it.
    auto* window = SceneManager::GetActiveScene().CreateObject("Window")->AddComponent<Button>();
    WindowStack::Opened(*window, [] {});
    Tap({.Right = true});
    Tap({.Press = true});
    EXPECT_EQ(Focused(), "Middle");
    EXPECT_TRUE(clicked.empty());
    Tap({.Back = true});
    EXPECT_FALSE(WindowStack::AnyOpen());
    // The screen's own window does not cover it.
    WindowStack::Opened(*nav, [] {});
    Tap({.Press = true});
    EXPECT_EQ(clicked, std::vector<std::string>{"Middle"});
    // The stack is shared, so the entry is taken off before the component behind it is destroyed.
    WindowStack::Closed(*nav);
}

TEST_F(MenuNavigationTest, BackClosesTheTopmostWindowFirst) {
    struct Case {
        const char* name;
        bool windowOpen, closesWindows;
        int windowsClosed, backs;
    } cases[] = {
        {"no window", false, true, 0, 1},
        {"a window open", true, true, 1, 0},
        {"windows closed elsewhere", true, false, 0, 1},
    };
    for (const Case& c : cases) {
        // The close callback refers to this local, so the window has to be off the stack before
        // the pass ends.
        int closed = 0;
        backs = 0;
        nav->BackClosesWindows = c.closesWindows;
        auto* window = SceneManager::GetActiveScene().CreateObject("Window")->AddComponent<Button>();
        if (c.windowOpen) WindowStack::Opened(*window, [&closed] { ++closed; });
        screen->SetActive(true);
        Frame();
        Tap({.Back = true});
        EXPECT_EQ(closed, c.windowsClosed) << c.name;
        EXPECT_EQ(backs, c.backs) << c.name;
        // Called on every pass: the window was never opened in the first, was closed by Back in
        // the second and is still open in the third.
        WindowStack::Closed(*window);
        screen->SetActive(false);
        Frame();
    }
}
} // namespace
