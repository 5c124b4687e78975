// Runtime::Run driving frames as its options say, and the UTC clock it keeps.
#include <gtest/gtest.h>

#include "Probe.h"

using namespace Engine;
using namespace std::chrono_literals;
using CoreTest::CoreFixture;
using CoreTest::Probe;

namespace {

class RunLoopTest : public CoreFixture {};

// The system clock counts UTC, so this is ten in the morning UTC whatever zone the machine is set
// to.
const std::chrono::system_clock::time_point CHRISTMAS = std::chrono::sys_days(std::chrono::year(2026) / 12 / 25) + 10h;

TEST_F(RunLoopTest, RunsTheFramesAskedForEachOfTheGivenLength) {
    auto* probe = scene().CreateObject("P")->AddComponent<Probe>("p");
    std::vector<int> before, after;
    LoopOptions loop;
    loop.Frames = 5;
    loop.FrameSeconds = 0.25f;
    loop.BeforeFrame = [&](int frame) {
        // Before a frame the callback gets that frame's index, from 0; after it, the number of
        // frames run so far, from 1.
        before.push_back(frame);
        return true;
    };
    loop.AfterFrame = [&](int framesRun) {
        after.push_back(framesRun);
        return true;
    };
    EXPECT_EQ(runtime.Run(loop), 5);
    EXPECT_EQ(probe->updates, 5);
    EXPECT_EQ(before, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(after, (std::vector<int>{1, 2, 3, 4, 5}));
    // A quarter second is exact in binary, so five frames add up to 1.25 with no rounding.
    EXPECT_DOUBLE_EQ(Time::RealtimeSinceStartup(), 1.25);
}

TEST_F(RunLoopTest, EndsWhenACallbackOrAQuitSaysSo) {
    const struct {
        const char* what;
        // A -1 turns that stop off, since frame indexes start at 0 and the other two counts at 1.
        int stopBefore, stopAfter, quitIn;
        int frames;
    } rows[] = {
        {"before the fourth frame", 3, -1, -1, 3},
        {"after the second frame", -1, 2, -1, 2},
        {"a quit during the third frame", -1, -1, 3, 3},
    };
    for (const auto& row : rows) {
        int frame = 0;
        const auto hook = runtime.AddFrameBeginHook([&] {
            // The quit comes as the third frame begins, yet Run returns 3: the frame under way is
            // finished and counted.
            if (++frame == row.quitIn) runtime.Quit();
        });
        LoopOptions loop;
        loop.FrameSeconds = 0.02f;
        // Returning false for index 3 stops the loop before that frame, so frames 0, 1 and 2 have
        // run and Run returns 3.
        loop.BeforeFrame = [&](int f) { return f != row.stopBefore; };
        loop.AfterFrame = [&](int run) { return run != row.stopAfter; };
        EXPECT_EQ(runtime.Run(loop), row.frames) << row.what;
        // The hook refers to this pass's row and frame counter, so it must go before they do; the
        // runtime lives on into the next row.
        runtime.RemoveHook(hook);
    }
}

TEST_F(RunLoopTest, APausedLoopRunsNoFrameUntilThePauseEnds) {
    auto* probe = scene().CreateObject("P")->AddComponent<Probe>("p");
    int pausedAsks = 0, redraws = 0;
    LoopOptions loop;
    loop.Frames = 2;
    loop.FrameSeconds = 0.02f;
    // Answers true to the first three asks and false to the fourth, which gives three redraws
    // before the first frame.
    loop.Paused = [&] { return ++pausedAsks <= 3; };
    loop.WhilePaused = [&] {
        EXPECT_EQ(probe->updates, 0);
        ++redraws;
    };
    EXPECT_EQ(runtime.Run(loop), 2);
    EXPECT_EQ(redraws, 3);
    EXPECT_EQ(probe->updates, 2);
}

TEST_F(RunLoopTest, TheClockFollowsTheSystemUntilTheRuntimeKeepsItsOwn) {
    const auto before = std::chrono::system_clock::now();
    const auto read = Time::UtcNow();
    EXPECT_LE(before, read);
    EXPECT_LE(read, std::chrono::system_clock::now());

    Frames(30, 1.0f / 60);
    runtime.StartClockAt(CHRISTMAS);
    EXPECT_EQ(Time::UtcNow(), CHRISTMAS);
    Frames(60, 1.0f / 60);
    // Sixty float steps of 1/60 don't add up to exactly one second; rounding to milliseconds
    // absorbs the error. The 30 frames run before the clock was set don't count.
    EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(Time::UtcNow() - CHRISTMAS), 1000ms);
    // A stopped game does not stop the date: it moves on with the frames.
    Time::SetTimeScale(0);
    Frames(120, 1.0f / 60);
    EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(Time::UtcNow() - CHRISTMAS), 3000ms);
}

TEST(RunLoopClock, TwoRunsOfTheSameFramesFromTheSameClockReadTheSameDates) {
    std::vector<std::chrono::system_clock::time_point> dates[2];
    for (auto& seen : dates) {
        Runtime runtime;
        runtime.StartClockAt(CHRISTMAS);
        runtime.AddFrameBeginHook([&seen] { seen.push_back(Time::UtcNow()); });
        runtime.RunFrames(50, 1.0f / 60);
    }
    EXPECT_EQ(dates[0].size(), 50u);
    EXPECT_EQ(dates[0], dates[1]);
    // Frame-begin hooks run before the frame's time is counted.
    EXPECT_EQ(dates[0].front(), CHRISTMAS);
    // The fiftieth hook sees the 49 frames before it: 49 / 60 s is 816.67 ms, rounded to 817.
    EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(dates[0].back() - CHRISTMAS), 817ms);
}

} // namespace
