/*
 * Covers input scripts from text, from the builder and from a file, and then plays one through a
 * whole InputSystem without SDL events or a window. Bad text must raise std::invalid_argument with
 * a message that points to the problem. The playback test calls Update once per script frame and
 * follows one finger and one key through touches, pointer events and desktop buttons.
 */
#include "platform/input/InputSystem.h"

#include <gtest/gtest.h>

#include "../platform_services/TempFolder.h"

#include <filesystem>
#include <fstream>

using namespace Engine;

namespace {

TEST(InputScript, ParseRejectsBadLinesNamingThem) {
    const std::pair<const char*, const char*> bad[] = {
        {"0 press 1 10", "line 1"},   {"# ok\nfive press 1 1 1", "line 2"},
        {"0 jump 1", "unknown step"}, {"0 keydown NoSuchKey", "unknown key"},
        {"-1 release 0", "negative"}, {"3 release 1 extra", "unexpected"},
    };
    for (const auto& [text, message] : bad) {
        try {
            InputScript::Parse(text);
            // Records the failure without leaving the loop, so the remaining texts are still
            // tried.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(InputScript, BuilderAndTextGiveTheSameFrames) {
    // The frames are deliberately out of order, 2 before 0, and a comment and a blank line are
    // mixed in. "Left Ctrl" shows that a key name may contain a space.
    InputScript text = InputScript::Parse("# a tap and a key\n"
                                          "2 press 0 10 10\n"
                                          "  \n"
                                          "0 keydown Left Ctrl\n"
                                          "4 release 0\n"
                                          "4 keyup Left Ctrl\n");
    InputScript built;
    // Steps are added in the same order as in the text, because the loop below compares them index
    // by index.
    built.At(2)
        .Press(0, {10, 10})
        .At(0)
        .KeyDown(*KeyFromName("Left Ctrl"))
        .At(4)
        .Release(0)
        .KeyUp(*KeyFromName("Left Ctrl"));
    // An assertion, since the loop indexes both lists by the length of one.
    ASSERT_EQ(text.Steps().size(), built.Steps().size());
    for (std::size_t i = 0; i < text.Steps().size(); ++i) {
        EXPECT_EQ(text.Steps()[i].Frame, built.Steps()[i].Frame);
        EXPECT_EQ(text.Steps()[i].Kind, built.Steps()[i].Kind);
        EXPECT_EQ(text.Steps()[i].Key, built.Steps()[i].Key);
    }
    EXPECT_EQ(text.LastFrame(), 4);
}

TEST(ScriptedInput, DrivesTouchesKeysAndPointersThroughTheInputSystem) {
    InputSystem input(InputSystem::Options{.Gamepads = false});
    // Everything left of x 100 is target 7, so the drag below starts on the element and leaves it
    // on its first move.
    input.SetHitTest([](ScreenPoint p) { return p.x < 100 ? PointerTarget{7} : NoPointerTarget; });
    InputScript script;
    script.At(0)
        .Drag(0, {50, 10}, {250, 10}, 2)
        .At(1)
        .KeyDown(*KeyFromName("Space"))
        .At(2)
        .KeyUp(*KeyFromName("Space"));
    input.SetScript(script);

    input.Update(); // frame 0
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.Touches()[0].Phase, TouchPhase::Began);
    ASSERT_EQ(input.Pointers().Events().size(), 1u);
    EXPECT_EQ(input.Pointers().Events()[0].Kind, PointerEvent::KindEnum::Enter);

    input.Update(); // frame 1: halfway, off the element
    EXPECT_EQ(input.Touches()[0].Position, (ScreenPoint{150, 10}));
    ASSERT_EQ(input.Pointers().Events().size(), 1u);
    EXPECT_EQ(input.Pointers().Events()[0].Kind, PointerEvent::KindEnum::Exit);
    EXPECT_TRUE(input.Desktop().WasPressed(DesktopButton::Jump));

    input.Update(); // frame 2: moved and released in the same frame
    EXPECT_EQ(input.Touches()[0].Phase, TouchPhase::Ended);
    // The last move is not lost to the release: the ended touch carries the end point of the drag.
    EXPECT_EQ(input.Touches()[0].Position, (ScreenPoint{250, 10}));
    EXPECT_TRUE(input.Desktop().WasReleased(DesktopButton::Jump));
    EXPECT_TRUE(input.ScriptFinished());

    // An ended touch stays in the list for one frame and is gone in the next.
    input.Update();
    EXPECT_EQ(input.TouchCount(), 0);
}

} // namespace

namespace {

TEST(InputScript, LoadReadsAFileAndNamesItInErrors) {
    Testing::TempFolder folder("pups-script");
    const std::filesystem::path& dir = folder.Path();
    auto good = dir / "good.script";
    auto bad = dir / "bad.script";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before Load reads it.
    std::ofstream(good) << "0 press 0 1 2\n3 release 0\n";
    std::ofstream(bad) << "0 press 0 1 2\n1 wiggle 0\n";
    EXPECT_EQ(InputScript::Load(good.string()).LastFrame(), 3);
    try {
        InputScript::Load(bad.string());
        ADD_FAILURE() << "accepted a bad script";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("bad.script"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    }
    // An absent file raises the same exception type as bad content, so callers need one handler.
    EXPECT_THROW(InputScript::Load((dir / "missing.script").string()), std::invalid_argument);
}

} // namespace
