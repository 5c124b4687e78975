// The input file played segment by segment into the game's input.
#include <gtest/gtest.h>

#include "InputFile.h"
#include "platform/core/Math.h"
#include "platform/input/KeyBindings.h"

#include <utility>
#include <vector>

namespace {

struct Playback {
    Engine::InputSystem input{Engine::InputSystem::Options{.Gamepads = false}};
    bool ready = false;
    std::vector<std::string> asked;
    std::vector<Pups::InputSegment> segments;

    explicit Playback(const std::string& text) {
        std::string error;
        EXPECT_TRUE(Pups::ParseInputText(text, "test.in", segments, error)) << error;
    }
    Pups::InputPlayback Make() {
        return Pups::InputPlayback(segments, [this](const Pups::InputWait& wait) {
            asked.push_back(wait.Text);
            return ready;
        });
    }
    /// Runs frames as the game would until the playback says stop; the frame it stopped at.
    int Run(Pups::InputPlayback& playback, int limit, int readyAt) {
        playback.Begin(input);
        for (int frame = 1; frame <= limit; ++frame) {
            input.Update();
            ready = frame >= readyAt;
            if (!playback.AfterFrame(frame, input)) return frame;
        }
        return -1;
    }
};

TEST(InputPlayback, AQuitCountsFromTheStartOrFromTheWaitMet) {
    const struct {
        const char* text;
        int readyAt;
        int stopsAt;
    } rows[] = {
        {"5 quit\n", 1, 6},
        {"0 quit\n", 1, 1},
        // The wait is met after frame 20; the quit counts from there.
        {"wait ready\n10 quit\n", 20, 31},
        {"3 Left down\nwait ready\n4 Left up\n10 quit\n", 8, 19},
        // Met waits hold nothing; a wait never met holds the quit back for good.
        {"wait ready\nwait ready\n2 quit\n", 1, 5},
        {"wait ready\n0 quit\n", 1000, -1},
    };
    for (const auto& row : rows) {
        Playback p(row.text);
        Pups::InputPlayback playback = p.Make();
        EXPECT_EQ(p.Run(playback, 500, row.readyAt), row.stopsAt) << row.text;
    }
}

TEST(InputPlayback, TheWaitStillHeldAtTheEndIsTold) {
    Playback p("wait scene VandrelHUD\n0 quit\n");
    Pups::InputPlayback playback = p.Make();
    EXPECT_EQ(p.Run(playback, 30, 1000), -1);
    ASSERT_NE(playback.UnmetWait(), nullptr);
    EXPECT_EQ(playback.UnmetWait()->Text, "wait scene VandrelHUD");
    // Asked again at the end: reached by then, it is no longer unmet.
    p.ready = true;
    EXPECT_EQ(playback.UnmetWait(), nullptr);

    Playback none("10 Left down\n");
    Pups::InputPlayback plain = none.Make();
    EXPECT_EQ(none.Run(plain, 30, 1), -1);
    EXPECT_EQ(plain.UnmetWait(), nullptr);
    EXPECT_TRUE(none.asked.empty());
}

TEST(InputPlayback, TheNextSegmentsKeysStartWhenTheWaitIsMet) {
    const Engine::KeyCode left = *Engine::KeyFromName("Left");
    Playback p("wait ready\n2 Left down\n");
    Pups::InputPlayback playback = p.Make();
    playback.Begin(p.input);
    // The first segment has no keys: its script is done at once, the wait is not.
    for (int frame = 1; frame <= 5; ++frame) {
        p.input.Update();
        EXPECT_TRUE(playback.AfterFrame(frame, p.input));
    }
    EXPECT_FALSE(p.input.Desktop().IsKeyDown(left));
    p.ready = true;
    EXPECT_TRUE(playback.AfterFrame(6, p.input));
    EXPECT_FALSE(p.input.ScriptFinished());
    for (int frame = 7; frame <= 9; ++frame) {
        p.input.Update();
        playback.AfterFrame(frame, p.input);
    }
    EXPECT_TRUE(p.input.Desktop().IsKeyDown(left));
}

TEST(InputPlayback, TouchesAreReferencePixelsPlacedOnTheScreenInTheFilesOrder) {
    using Kind = Engine::InputScript::Step::KindEnum;
    std::vector<Pups::InputSegment> segments;
    std::string error;
    ASSERT_TRUE(Pups::ParseInputText("3 touch 1 up 30 40\n3 Left down\n1 touch 1 down 1750 910\n"
                                     "2 touch 1 move 1750.5 0\n3 touch 4 down 0 1080\n",
                                     "touch.in", segments, error))
        << error;
    const struct {
        const char* what;
        Pups::InputSegment::TouchPlace place;
        Engine::Vector2 first; // where the first press lands
    } rows[] = {
        // Headless: the screen is the reference area, y upward.
        {"reference screen", Pups::InputPlayback::ReferenceScreen, {1750, 170}},
        // A window twice as large, with 100 px bars above and below.
        {"window",
         [](Engine::Vector2 p) {
             return Engine::Vector2{p.x * 2, 2260 - (p.y * 2 + 100)};
         },
         {3500, 340}},
    };
    for (const auto& row : rows) {
        const auto steps = segments[0].Script(row.place).Steps();
        std::vector<std::pair<int, Kind>> order;
        for (const auto& step : steps) order.push_back({step.Frame, step.Kind});
        // Lifting moves to the line's place first; within frame 3 the file's order holds.
        EXPECT_EQ(order, (std::vector<std::pair<int, Kind>>{{1, Kind::Press},
                                                            {2, Kind::Move},
                                                            {3, Kind::Move},
                                                            {3, Kind::Release},
                                                            {3, Kind::KeyDown},
                                                            {3, Kind::Press}}))
            << row.what;
        ASSERT_EQ(steps.size(), 6u);
        EXPECT_EQ(steps[0].Finger, 1);
        EXPECT_EQ(steps[0].At, row.first) << row.what;
        EXPECT_EQ(steps[1].At, row.place({1750.5f, 0})) << row.what;
        EXPECT_EQ(steps[2].At, row.place({30, 40})) << row.what;
        EXPECT_EQ(steps[5].Finger, 4);
    }
    EXPECT_EQ(segments[0].Script(Pups::InputPlayback::ReferenceScreen).Steps()[5].At, (Engine::Vector2{0, 0}));
}
} // namespace
