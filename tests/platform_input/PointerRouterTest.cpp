/*
 * Checks how PointerRouter turns a list of touches and a hit test into enter and exit events. The
 * fixture feeds a TouchTracker and passes its touches to the router once per frame, with a fake
 * hit test that knows two rectangles. Events are written out as short text, so one string
 * comparison covers kind, target, finger and order.
 */
#include "platform/input/PointerRouter.h"
#include "platform/input/TouchTracker.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Engine;

namespace {

constexpr PointerTarget JumpButton = 1;
constexpr PointerTarget ActionButton = 2;

// Two buttons side by side: jump on [0,100) x [0,100), action on [200,300) x [0,100).
PointerTarget HitTwoButtons(ScreenPoint p) {
    if (p.y < 0 || p.y >= 100) return NoPointerTarget;
    if (p.x >= 0 && p.x < 100) return JumpButton;
    if (p.x >= 200 && p.x < 300) return ActionButton;
    return NoPointerTarget;
}

// An enter of target 2 by finger 0 reads "enter2/f0". The space is written only once something is
// in the stream, so no events give an empty string and several have no space at either end.
std::string Describe(const std::vector<PointerEvent>& events) {
    std::ostringstream out;
    for (const PointerEvent& e : events) {
        if (out.tellp() > 0) out << ' ';
        out << (e.Kind == PointerEvent::KindEnum::Enter ? "enter" : "exit") << e.Target << "/f" << e.FingerId;
    }
    return out.str();
}

struct PointerRouting : testing::Test {
    TouchTracker tracker;
    PointerRouter router;

    // The tracker has to be updated first: presses, moves and releases made since the last frame
    // show up in its touch list only then.
    std::string Frame() {
        tracker.Update();
        return Describe(router.Update(tracker.Touches(), HitTwoButtons));
    }
};

TEST_F(PointerRouting, FingerSlidingAcrossTwoButtonsExitsOneBeforeEnteringTheOther) {
    tracker.Press(1, {50, 50});
    EXPECT_EQ(Frame(), "enter1/f0");
    EXPECT_EQ(router.TargetUnder(0), JumpButton);
    tracker.Move(1, {60, 50});
    EXPECT_EQ(Frame(), ""); // still on the same button
    tracker.Move(1, {250, 50});
    EXPECT_EQ(Frame(), "exit1/f0 enter2/f0");
    tracker.Move(1, {150, 50});
    EXPECT_EQ(Frame(), "exit2/f0");
    EXPECT_EQ(router.TargetUnder(0), NoPointerTarget);
    tracker.Move(1, {250, 50});
    EXPECT_EQ(Frame(), "enter2/f0");
    // Lifting the finger over a button exits it once; the following frame must not repeat the
    // exit.
    tracker.Release(1);
    EXPECT_EQ(Frame(), "exit2/f0");
    EXPECT_EQ(Frame(), "");
}

TEST_F(PointerRouting, EachFingerEntersAndExitsOnItsOwn) {
    tracker.Press(1, {10, 10});
    tracker.Press(2, {210, 10});
    EXPECT_EQ(Frame(), "enter1/f0 enter2/f1");
    tracker.Press(3, {20, 20}); // a second finger on the jump button
    // Fingers 0 and 1 are still down, so the third press becomes finger 2. The jump button is
    // entered again although finger 0 is already on it.
    EXPECT_EQ(Frame(), "enter1/f2");
    EXPECT_EQ(router.FingersOver(JumpButton), 2);
    tracker.Release(1);
    EXPECT_EQ(Frame(), "exit1/f0");
    EXPECT_EQ(router.FingersOver(JumpButton), 1);
    EXPECT_EQ(router.FingersOver(ActionButton), 1);
}

TEST_F(PointerRouting, CancelledAndVanishedFingersExit) {
    tracker.Press(1, {10, 10});
    tracker.Press(2, {210, 10});
    // Takes the two enter events out of the way, so that the next frame shows the cancel alone.
    Frame();
    tracker.Cancel(1);
    EXPECT_EQ(Frame(), "exit1/f0");

    // A touch that disappears from the list without an end phase still exits.
    EXPECT_EQ(Describe(router.Update({}, HitTwoButtons)), "exit2/f1");
    EXPECT_EQ(router.FingersOver(ActionButton), 0);
}

TEST_F(PointerRouting, TouchStartingOutsideEntersWhenItSlidesOn) {
    tracker.Press(1, {150, 50});
    EXPECT_EQ(Frame(), "");
    tracker.Move(1, {50, 50});
    EXPECT_EQ(Frame(), "enter1/f0");
}

TEST_F(PointerRouting, WithoutHitTestNothingIsEntered) {
    tracker.Press(1, {50, 50});
    tracker.Update();
    // A null hit test is allowed and counts as hitting nothing, even with a finger down.
    EXPECT_TRUE(router.Update(tracker.Touches(), nullptr).empty());
}

TEST_F(PointerRouting, ListenersHearOnlyTheirTargetAndMayUnlistenWhileCalled) {
    std::vector<std::string> heard;
    // Declared ahead of the first listener, which captures it by reference; the real id is filled
    // in by the second Listen call, before any event is sent.
    PointerRouter::ListenerId second = 0;
    router.Listen(JumpButton, [&](const PointerEvent& e) {
        heard.push_back("first:" + Describe({e}));
        router.Unlisten(second); // the other listener of this event must not run
    });
    second = router.Listen(JumpButton, [&](const PointerEvent& e) { heard.push_back("second:" + Describe({e})); });
    router.Listen(ActionButton, [&](const PointerEvent& e) { heard.push_back("action:" + Describe({e})); });

    tracker.Press(1, {50, 50});
    Frame();
    tracker.Move(1, {250, 50});
    Frame();
    // The first listener runs for the enter and again for the exit, so it also unlistens an id
    // that is already gone, which must do no harm. Nothing from the second listener may appear,
    // not even for the event during which it was removed.
    EXPECT_EQ(heard, (std::vector<std::string>{"first:enter1/f0", "first:exit1/f0", "action:enter2/f0"}));
}

} // namespace
