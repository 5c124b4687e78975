// The stack of windows open over the game: back closes the topmost only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/picture/WindowStack.h"

using namespace Engine;

namespace {

class Window : public Component {};

class WindowStackTest : public ::testing::Test {
protected:
    // The stack is reached through static calls and so outlives a fixture. Whatever an earlier
    // test left open is closed here, or Count and Topmost would include it.
    WindowStackTest() {
        while (WindowStack::CloseTopmost()) {}
    }
    LogCapture log;
    Runtime runtime;
    std::vector<std::string> closed;

    Window& Open(const std::string& name) {
        auto* w = SceneManager::GetActiveScene().CreateObject(name)->AddComponent<Window>();
        // The callback only notes the name, so `closed` lists the windows that the stack itself
        // closed, in order.
        WindowStack::Opened(*w, [this, name] { closed.push_back(name); });
        return *w;
    }
};

TEST_F(WindowStackTest, BackClosesOneWindowPerPressTopmostFirst) {
    Window& pause = Open("pause");
    Open("map");
    // Opening the pause window again brings it to the top.
    WindowStack::Opened(pause, [this] { closed.push_back("pause"); });
    EXPECT_EQ(WindowStack::Topmost(), &pause);
    EXPECT_TRUE(WindowStack::CloseTopmost());
    EXPECT_EQ(closed, (std::vector<std::string>{"pause"}));
    EXPECT_TRUE(WindowStack::CloseTopmost());
    EXPECT_EQ(closed, (std::vector<std::string>{"pause", "map"}));
    EXPECT_FALSE(WindowStack::CloseTopmost());
    EXPECT_FALSE(WindowStack::AnyOpen());
}

TEST_F(WindowStackTest, AWindowClosedByItsOwnButtonOrDestroyedLeavesTheStack) {
    Window& first = Open("first");
    Window& second = Open("second");
    Open("third");
    // Closed takes the window out without running its callback, which is why "second" never
    // appears in `closed`.
    WindowStack::Closed(second);
    Destroy(&first.Object());
    runtime.RunFrames(1, 0.02f);
    EXPECT_EQ(WindowStack::Count(), 1u);
    EXPECT_TRUE(WindowStack::CloseTopmost());
    EXPECT_EQ(closed, (std::vector<std::string>{"third"}));
}

} // namespace
