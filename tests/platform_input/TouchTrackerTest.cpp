/*
 * Replays finger events into a TouchTracker and compares the touches it publishes frame by frame.
 * The table cases go through PlayScript, which feeds one scripted frame, updates the tracker and
 * turns the result into text with Describe. Two further tests call the tracker directly to check
 * deltas, start positions, held state and cancelling. Events gather between two Update calls, so
 * the touch list has to be read after Update.
 */
#include "platform/input/TouchTracker.h"
#include "platform/input/ScriptedInput.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Engine;

namespace {

// One frame's touches as "id:Phase@x,y" separated by spaces.
std::string Describe(const std::vector<Touch>& touches) {
    std::ostringstream out;
    for (const Touch& t : touches) {
        // The stream position is still 0 for the first touch, so no leading space appears. An
        // empty list gives "", which the cases use for a frame without touches.
        if (out.tellp() > 0) out << ' ';
        out << t.FingerId << ':' << TouchPhaseName(t.Phase) << '@' << t.Position.x << ',' << t.Position.y;
    }
    return out.str();
}

// Starts with a new tracker for each script, so ids count from 0 again. Step must come before
// Update: an event written for frame 1 then shows up in the second returned string.
std::vector<std::string> PlayScript(const std::string& script, int frames) {
    TouchTracker tracker;
    DesktopControls desktop;
    ScriptedInput input(InputScript::Parse(script));
    std::vector<std::string> seen;
    for (int i = 0; i < frames; ++i) {
        input.Step(tracker, desktop);
        tracker.Update();
        seen.push_back(Describe(tracker.Touches()));
    }
    return seen;
}

struct PhaseCase {
    const char* Name;
    // One event per line: frame, action, finger, and a position for press and move. A release has
    // none, so the touch ends where it last was.
    const char* Script;
    // Its length also sets how many frames are played, so a trailing "" proves that the touch is
    // gone.
    std::vector<std::string> Frames;
};
// Printed by name: the default byte dump holds pointers, so the registered test
// names would change with every build.
void PrintTo(const PhaseCase& c, std::ostream* out) { *out << c.Name; }

class TouchPhases : public testing::TestWithParam<PhaseCase> {};

TEST_P(TouchPhases, FollowTheFingers) {
    const PhaseCase& c = GetParam();
    EXPECT_EQ(PlayScript(c.Script, static_cast<int>(c.Frames.size())), c.Frames);
}

// An id is freed only after its Ended or Canceled frame. With finger 1 released in frame 1, a
// press in that same frame gets id 1, while a press in frame 2 gets id 0 again and is listed after
// the older touch.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TouchPhases,
    testing::Values(PhaseCase{"BeganMovedStationaryEnded",
                              "0 press 1 10 20\n1 move 1 15 20\n3 release 1",
                              {"0:Began@10,20", "0:Moved@15,20", "0:Stationary@15,20", "0:Ended@15,20", ""}},
                    PhaseCase{"MovesWithinOneFrameShowTheLastPosition",
                              "0 press 1 0 0\n1 move 1 5 5\n1 move 1 7 9\n2 move 1 7 9",
                              {"0:Began@0,0", "0:Moved@7,9", "0:Stationary@7,9"}},
                    PhaseCase{"MovingBackToTheSameSpotWithinAFrameIsStationary",
                              "0 press 1 4 4\n1 move 1 9 9\n1 move 1 4 4",
                              {"0:Began@4,4", "0:Stationary@4,4"}},
                    PhaseCase{
                        "TapWithinOneFrameIsNotLost", "0 press 1 3 4\n0 release 1", {"0:Began@3,4", "0:Ended@3,4", ""}},
                    PhaseCase{"CancelledFingerIsNotEnded",
                              "0 press 1 1 1\n0 press 2 9 9\n2 cancel 1",
                              {"0:Began@1,1 1:Began@9,9", "0:Stationary@1,1 1:Stationary@9,9",
                               "0:Canceled@1,1 1:Stationary@9,9", "1:Stationary@9,9"}},
                    PhaseCase{"OrderIsWhenTheTouchBeganAndFreeIdsAreReused",
                              "0 press 1 1 1\n0 press 2 2 2\n1 release 1\n2 press 3 3 3\n3 press 4 4 4",
                              {"0:Began@1,1 1:Began@2,2", "0:Ended@1,1 1:Stationary@2,2",
                               "1:Stationary@2,2 0:Began@3,3", "1:Stationary@2,2 0:Stationary@3,3 2:Began@4,4"}},
                    PhaseCase{"FingerEndingThisFrameKeepsItsIdFromANewOne",
                              "0 press 1 1 1\n1 release 1\n1 press 2 5 5",
                              {"0:Began@1,1", "0:Ended@1,1 1:Began@5,5", "1:Stationary@5,5"}},
                    PhaseCase{"PressAgainAfterReleaseInOneFrameIsANewTouch",
                              "0 press 1 1 1\n1 release 1\n1 press 1 6 6",
                              {"0:Began@1,1", "0:Ended@1,1 1:Began@6,6", "1:Stationary@6,6"}},
                    PhaseCase{"EventsForUnknownFingersAreIgnored", "0 move 7 1 1\n0 release 8\n1 cancel 9", {"", ""}}),
    [](const testing::TestParamInfo<PhaseCase>& info) { return info.param.Name; });

TEST(TouchTracker, DeltaAndStartPositionFollowTheFrames) {
    TouchTracker tracker;
    tracker.Press(5, {10, 10});
    tracker.Move(5, {12, 10}); // same frame: the touch begins where it is at the frame
    tracker.Update();
    ASSERT_EQ(tracker.Touches().size(), 1u);
    EXPECT_EQ(tracker.Touches()[0].DeltaPosition, (ScreenPoint{0, 0}));
    EXPECT_EQ(tracker.Touches()[0].StartPosition, (ScreenPoint{12, 10}));

    tracker.Move(5, {20, 4});
    tracker.Update();
    // Measured from the position of the previous frame: 20 - 12 = 8 and 4 - 10 = -6.
    EXPECT_EQ(tracker.Touches()[0].DeltaPosition, (ScreenPoint{8, -6}));
    tracker.Release(5, {21, 4});
    tracker.Update();
    EXPECT_EQ(tracker.Touches()[0].Phase, TouchPhase::Ended);
    // The release position counts as a last movement: 21 - 20 = 1.
    EXPECT_EQ(tracker.Touches()[0].DeltaPosition, (ScreenPoint{1, 0}));
    EXPECT_EQ(tracker.Touches()[0].StartPosition, (ScreenPoint{12, 10}));
}

TEST(TouchTracker, HeldStateAndLookupByFinger) {
    TouchTracker tracker;
    tracker.Press(1, {0, 0});
    tracker.Press(2, {5, 5});
    // Held state follows the press at once, before an Update has published the touch.
    EXPECT_TRUE(tracker.IsHeld(1));
    tracker.Update();
    // Lookup uses the touch's own id, not the finger number: fingers 1 and 2 became ids 0 and 1,
    // so id 1 is the one at 5,5 and id 2 does not exist.
    ASSERT_NE(tracker.FindTouch(1), nullptr);
    EXPECT_EQ(tracker.FindTouch(1)->Position, (ScreenPoint{5, 5}));
    EXPECT_EQ(tracker.FindTouch(2), nullptr);

    // Held state drops immediately, while the published list needs two updates to become empty.
    tracker.CancelAll();
    EXPECT_FALSE(tracker.IsHeld(1));
    EXPECT_FALSE(tracker.IsHeld(2));
    tracker.Update();
    for (const Touch& t : tracker.Touches()) EXPECT_EQ(t.Phase, TouchPhase::Canceled);
    tracker.Update();
    EXPECT_TRUE(tracker.Touches().empty());
}

} // namespace
