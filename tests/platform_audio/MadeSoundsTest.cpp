/*
 * Measures the generated game sounds by their samples. Three helpers reduce a clip to its loudest
 * sample, its effective level and its offset from zero, and a table of sounds holds each one to a
 * length range and to limits on those figures. The remaining tests cover sharing between callers
 * and threads, how clips end, and unknown names.
 */
#include "platform/audio/MadeSounds.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

using namespace Engine;

namespace {

float Peak(const AudioClip& clip) {
    float peak = 0.0f;
    for (float s : clip.Samples()) peak = std::max(peak, std::fabs(s));
    return peak;
}

float Rms(const AudioClip& clip) {
    double sum = 0.0;
    for (float s : clip.Samples()) sum += static_cast<double>(s) * s;
    // The divisor is at least 1, so an empty clip gives 0 rather than 0/0, which would be NaN.
    return static_cast<float>(std::sqrt(sum / static_cast<double>(std::max<std::size_t>(1, clip.Samples().size()))));
}

float Mean(const AudioClip& clip) {
    double sum = 0.0;
    for (float s : clip.Samples()) sum += s;
    return static_cast<float>(sum / static_cast<double>(std::max<std::size_t>(1, clip.Samples().size())));
}

struct Expectation {
    const char* Name;
    float MinSeconds;
    float MaxSeconds;
};

TEST(MadeSounds, EveryGameSoundExistsIsAudibleAndDoesNotClip) {
    const Expectation sounds[] = {
        {"jump", 0.1f, 0.5f},        {"grip", 0.05f, 0.3f},           {"hit", 0.1f, 0.5f},
        {"slash", 0.1f, 0.5f},       {"pickup", 0.1f, 0.5f},          {"explosion", 0.5f, 2.0f},
        {"footsteps", 0.2f, 1.0f},   {"ui_click", 0.02f, 0.15f},      {"locked", 0.2f, 0.8f},
        {"unlocked", 0.3f, 1.0f},    {"death", 0.6f, 2.0f},           {"music_dungeon", 8.0f, 40.0f},
        {"music_home", 8.0f, 40.0f}, {"music_gameover", 4.0f, 20.0f}, {"music_victory", 3.0f, 20.0f},
    };
    // The equal count catches a sound that was added without a row here; ASSERT_TRUE in the loop
    // catches a row whose sound is not made.
    ASSERT_EQ(MadeSounds::Names().size(), std::size(sounds));
    for (const Expectation& e : sounds) {
        AudioClipRef clip = MadeSounds::Get(e.Name);
        ASSERT_TRUE(clip) << e.Name;
        EXPECT_EQ(clip->Name(), e.Name);
        EXPECT_EQ(clip->SampleRate(), 44100);
        EXPECT_GE(clip->Length(), e.MinSeconds) << e.Name;
        EXPECT_LE(clip->Length(), e.MaxSeconds) << e.Name;
        EXPECT_LE(Peak(*clip), 1.0f) << e.Name;
        EXPECT_GT(Rms(*clip), 0.02f) << e.Name;
        EXPECT_LT(std::fabs(Mean(*clip)), 0.02f) << e.Name; // an offset thumps at start and end
        // Peak alone would miss a NaN, because std::max(peak, NaN) compares false and keeps the
        // old peak.
        for (float s : clip->Samples()) ASSERT_TRUE(std::isfinite(s)) << e.Name;
    }
}

TEST(MadeSounds, ClipsAreSharedAndTheSameOnEveryRun) {
    std::thread worker([] { MadeSounds::PreloadAll(); });
    AudioClipRef early = MadeSounds::Get("music_home"); // while the worker may be making it too
    worker.join();
    EXPECT_EQ(early, MadeSounds::Get("music_home"));
    EXPECT_EQ(MadeSounds::Get("jump"), MadeSounds::Get("jump"));
    AudioClipRef fresh = MadeSounds::Make("hit");
    // Make builds a new clip, so the reference differs from the shared one while the samples are
    // equal.
    EXPECT_NE(fresh, MadeSounds::Get("hit"));
    EXPECT_EQ(fresh->Samples(), MadeSounds::Get("hit")->Samples());
    EXPECT_EQ(MadeSounds::Make("pickup", 22050)->SampleRate(), 22050);
}

TEST(MadeSounds, EffectsFadeOutAndLoopsJoinWithoutAClick) {
    for (std::string_view name : MadeSounds::Names()) {
        AudioClipRef clip = MadeSounds::Get(name);
        const auto& s = clip->Samples();
        bool loops = name == "footsteps" || name == "music_dungeon" || name == "music_home";
        // A loop plays its first sample right after its last, so the step between them counts; a
        // one-shot ends in silence, so its last sample must itself be near zero.
        if (loops)
            EXPECT_LT(std::fabs(s.back() - s.front()), 0.1f) << name; // the seam is a small step
        else
            EXPECT_LT(std::fabs(s.back()), 0.01f) << name; // rung out before the end
    }
}

TEST(MadeSounds, UnknownNameIsLoggedAndGivesNothing) {
    LogCapture log;
    EXPECT_EQ(MadeSounds::Get("trumpet"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "trumpet"));
    EXPECT_EQ(MadeSounds::Make("trumpet"), nullptr);
}

} // namespace
