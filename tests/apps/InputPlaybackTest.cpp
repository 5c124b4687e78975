// The input file played segment by segment into the game's input.
#include <gtest/gtest.h>

#include "InputFile.h"
#include "platform/input/KeyBindings.h"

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
} // namespace
