// The stepped experience bar, the run time and the freed-puppy text: tables
// of the edges that matter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/Records.h"
#include "platform/core/Engine.h"
#include "screens/EndGameSummaryController.h"
#include "screens/UIBarController.h"
#include "screens/UnlockedPupScreenController.h"

using namespace Pups;

namespace {
const std::vector<std::int32_t> LEVELS(LEVEL_EXP_INCREMENTS.begin(), LEVEL_EXP_INCREMENTS.end());
const std::vector<std::int32_t> FOUR = {0, 200, 400, 600};

class BarTest : public ::testing::Test {
protected:
    Engine::LogCapture log;
    Engine::Runtime runtime;

    UIBarController& Bar(const std::vector<std::int32_t>& steps, bool animated) {
        auto* bar = Engine::SceneManager::GetActiveScene().CreateObject("Bar")->AddComponent<UIBarController>();
        bar->Steps = steps;
        bar->FillAnimation = animated;
        return *bar;
    }
};

TEST(StepSums, RunningSumsWithTheTopLevelGivenNoWidth) {
    struct Case {
        std::vector<std::int32_t> steps, sums;
    } cases[] = {
        {FOUR, {0, 200, 600, 600}},
        {LEVELS, {0, 200, 600, 1200, 2000, 4000, 7000, 12000, 22000, 22000}},
        {{0, 50}, {0, 0}},
        // One step: the sum before the first is 0.
        {{70}, {0}},
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(UIBarController::StepSums(c.steps), c.sums);
}

TEST_F(BarTest, AStillBarShowsTheValueWithinItsStep) {
    struct Case {
        std::vector<std::int32_t> steps;
        std::int32_t value, max;
        std::int32_t step;
        std::string text;
        float fill;
    } cases[] = {
        {FOUR, 250, 0, 2, "50/400", 0.125f},
        {FOUR, 199, 0, 1, "199/200", 199 / 200.0f},
        {FOUR, 200, 0, 2, "0/400", 0},
        // Past the last sum: the top step has no width; it reads full, not a division by 0.
        {FOUR, 700, 0, 3, "100/0", 1},
        {LEVELS, 0, 0, 1, "0/200", 0},
        {LEVELS, 250, 0, 2, "50/400", 0.125f},
        {LEVELS, 30000, 0, 9, "8000/0", 1},
        {LEVELS, 22000, 0, 9, "-/-", 1},
        // One step: nothing lies before it, so the value is shown whole.
        {{0}, 40, 0, 0, "40/0", 1},
        // Without steps the value and maximum are shown directly.
        {{}, 30, 60, 1, "30/60", 0.5f},
        {{}, 0, 0, 1, "-/-", 0},
    };
    for (const Case& c : cases) {
        UIBarController& bar = Bar(c.steps, false);
        bar.Set(c.value, c.max);
        bar.Tick(0.02f);
        const std::string label = "value " + std::to_string(c.value) + " over " + std::to_string(c.steps.size());
        EXPECT_EQ(bar.CurrentStep(), c.step) << label;
        EXPECT_EQ(bar.Display, c.text) << label;
        EXPECT_FLOAT_EQ(bar.Fill(), c.fill) << label;
    }
}

/// Runs an animated bar from `base` to `value` for `seconds` in 1 ms frames
/// (under a unit each), returning every (step, shown value) it shows, without repeats.
std::vector<std::pair<std::int32_t, std::int32_t>> Roll(UIBarController& bar, std::int32_t base, std::int32_t value,
                                                        float seconds) {
    bar.Set(value, 0);
    bar.SetBaseValue(base);
    std::vector<std::pair<std::int32_t, std::int32_t>> seen{{bar.CurrentStep(), bar.DisplayValue}};
    for (int ms = 0; ms < seconds * 1000; ++ms) {
        bar.Tick(0.001f);
        if (seen.back() != std::pair{bar.CurrentStep(), bar.DisplayValue})
            seen.emplace_back(bar.CurrentStep(), bar.DisplayValue);
    }
    return seen;
}

bool Passes(const std::vector<std::pair<std::int32_t, std::int32_t>>& seen, std::pair<std::int32_t, std::int32_t> at) {
    return std::find(seen.begin(), seen.end(), at) != seen.end();
}

TEST_F(BarTest, AnAnimatedBarRollsOverLevelByLevel) {
    struct Case {
        std::int32_t base, value;
        std::vector<std::pair<std::int32_t, std::int32_t>> through;
        std::pair<std::int32_t, std::int32_t> end;
        std::string text;
    } cases[] = {
        // 150 experience at the start, 100 gained: the end of level 1, then into level 2.
        // A full step rolls over at once, so 200/200 is never left standing.
        {150, 250, {{1, 150}, {1, 151}, {1, 199}, {2, 0}, {2, 1}, {2, 49}}, {2, 50}, "50/400"},
        // Down again: empties level 2, then level 1 from its top.
        {250, 100, {{2, 50}, {2, 1}, {1, 200}, {1, 199}, {1, 101}}, {1, 100}, "100/200"},
        // Into the top level, which has no width to fill over.
        {21900, 22600, {{8, 9900}}, {9, 600}, "600/0"},
        {0, 0, {{1, 0}}, {1, 0}, "0/200"},
    };
    for (const Case& c : cases) {
        UIBarController& bar = Bar(LEVELS, true);
        const auto seen = Roll(bar, c.base, c.value, 30);
        const std::string label = std::to_string(c.base) + " to " + std::to_string(c.value);
        for (const auto& at : c.through)
            EXPECT_TRUE(Passes(seen, at)) << label << " misses " << at.first << ":" << at.second;
        EXPECT_EQ(seen.back(), c.end) << label;
        EXPECT_EQ(bar.Display, c.text) << label;
    }
}

TEST_F(BarTest, TheFillWaitsASecondThenAStepTakesOneOverFillTime) {
    UIBarController& bar = Bar(FOUR, true);
    bar.Set(200, 0);
    bar.SetBaseValue(0);
    const auto at = [&](float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += 0.01f) bar.Tick(0.01f);
        return bar.DisplayValue;
    };
    EXPECT_EQ(at(0.99f), 0) << "still during the first second";
    // 200 units at FillTime 0.5: 2 seconds for the whole step, half in one.
    EXPECT_NEAR(at(1.0f), 100, 3);
    EXPECT_EQ(bar.CurrentStep(), 1);
    // 200 begins level 2: once level 1 is full the bar rolls over and rests there.
    EXPECT_EQ(at(1.1f), 0);
    EXPECT_EQ(bar.CurrentStep(), 2);
    EXPECT_EQ(bar.Display, "0/400");
}

TEST(FormatRunTime, MinutesAndSecondsHoursFromOneHourOn) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {{0, "00:00"},       {59, "00:59"},      {59.9, "00:59"},          {60, "01:00"}, {3599, "59:59"},
                 {3600, "01:00:00"}, {3725, "01:02:05"}, {36000 + 61, "10:01:01"}, {-5, "00:00"}};
    for (const Case& c : cases) EXPECT_EQ(FormatRunTime(c.seconds), c.text) << c.seconds;
}

TEST(FillTemplate, EveryPlaceholderTakesTheName) {
    struct Case {
        const char* text;
        const char* name;
        const char* filled;
    } cases[] = {
        {"You freed {name}!", "Rex", "You freed Rex!"},
        {"{name} and {name}", "Bo", "Bo and Bo"},
        {"no placeholder", "Rex", "no placeholder"},
        {"{name", "Rex", "{name"},
        {"{name}", "", ""},
        // A name holding the placeholder is not filled again.
        {"hi {name}", "{name}", "hi {name}"},
    };
    for (const Case& c : cases) EXPECT_EQ(UnlockedPupScreenController::FillTemplate(c.text, c.name), c.filled);
}
} // namespace
