// Pause holds: the game stands still while any window holds it, whatever
// order the windows open and close in.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "Probe.h"

using namespace Engine;
using CoreTest::CoreFixture;
using CoreTest::Probe;

namespace {

class PauseHoldTest : public CoreFixture {};

struct Order {
    const char* name;
    // Steps: 'a'/'b'/'c' take that hold, 'A'/'B'/'C' release it; after each
    // step the scale must read the matching digit of `scales`.
    std::string steps;
    std::string scales;
};

TEST_F(PauseHoldTest, TheGameRunsOnlyOnceEveryHoldIsReleased) {
    const Order orders[] = {
        {"one window", "aA", "01"},
        {"closed in the order opened", "abAB", "0001"},
        {"closed in reverse", "abBA", "0001"},
        {"three interleaved", "abAcBC", "000001"},
        {"a second take of a held hold counts once", "aaA", "001"},
        {"releasing a free hold changes nothing", "AaA", "101"},
    };
    for (const Order& order : orders) {
        SCOPED_TRACE(order.name);
        std::array<PauseHold, 3> holds;
        for (size_t i = 0; i < order.steps.size(); ++i) {
            char step = order.steps[i];
            if (step >= 'a')
                holds[step - 'a'].Hold();
            else
                holds[step - 'A'].Release();
            EXPECT_EQ(Time::TimeScale(), order.scales[i] - '0') << "after step " << i;
        }
    }
    EXPECT_EQ(Time::PauseHolds(), 0);
}

TEST_F(PauseHoldTest, AHeldGameRunsNoStepsAndGoesBackToTheScaleSetBefore) {
    auto* probe = scene().CreateObject("P")->AddComponent<Probe>("p");
    Time::SetTimeScale(0.5f);
    {
        PauseHold hold;
        hold.Hold();
        Frames(10);
        EXPECT_EQ(probe->fixedUpdates, 0);
        EXPECT_EQ(Time::TimeScale(), 0);
        // A scale set while held waits for the last release.
        Time::SetTimeScale(1);
        EXPECT_EQ(Time::TimeScale(), 0);
    }
    EXPECT_EQ(Time::TimeScale(), 1);
    Frames(10);
    EXPECT_EQ(probe->fixedUpdates, 10);
}

TEST(PauseHoldLifetime, AHoldOutlivingItsRuntimeHoldsNothingAndReleasesSafely) {
    PauseHold outlives;
    {
        Runtime runtime;
        outlives.Hold();
        EXPECT_EQ(Time::PauseHolds(), 1);
    }
    EXPECT_FALSE(outlives.Held());
    outlives.Release();
    Runtime next;
    EXPECT_EQ(Time::PauseHolds(), 0);
    EXPECT_EQ(Time::TimeScale(), 1);
    // Moving a hold moves what it holds.
    PauseHold first;
    first.Hold();
    PauseHold second = std::move(first);
    EXPECT_FALSE(first.Held());
    EXPECT_EQ(Time::PauseHolds(), 1);
    second = PauseHold{};
    EXPECT_EQ(Time::PauseHolds(), 0);
}

} // namespace
