/*
 * Checks the mixer's resampling and voice bookkeeping, then the synth's pitches, envelopes and
 * buffers, against numbers small enough to work out by hand. Start returns a voice id, Mix writes
 * interleaved left and right samples while moving the voices on, and Advance moves them on without
 * output. Sample rates of a few hertz make positions fall on simple fractions of a frame.
 */
#include "platform/audio/AudioMixer.h"
#include "platform/audio/Synth.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;

namespace {

// Each output frame moves 2 / 4 = 0.5 clip frames, so the positions read are 0, 0.5, 1 and 1.5. A
// mono clip goes to both channels.
TEST(AudioMixer, ClipsAtAnotherRateKeepTheirDurationAndAreInterpolated) {
    AudioMixer mixer(4);
    // Two frames at 2 Hz: one second long, a ramp from 0 to 1.
    auto ramp = std::make_shared<const AudioClip>("ramp", 2, 1, std::vector<float>{0.0f, 1.0f});
    AudioMixer::VoiceId id = mixer.Start(ramp, false, 1.0f);
    float out[8];
    mixer.Mix(out, 4);
    const float expectedLeft[] = {0.0f, 0.5f, 1.0f, 1.0f}; // the last frame holds at the end
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(out[i * 2], expectedLeft[i]) << i;
        EXPECT_FLOAT_EQ(out[i * 2 + 1], expectedLeft[i]) << i;
    }
    EXPECT_FALSE(mixer.IsActive(id)); // four output frames at 4 Hz = the clip's one second
}

TEST(AudioMixer, StereoKeepsItsChannelsAndLoopsInterpolateAcrossTheSeam) {
    AudioMixer mixer(2);
    auto stereo = std::make_shared<const AudioClip>("lr", 1, 2, std::vector<float>{1.0f, -1.0f, 0.0f, 0.5f});
    // Starts half way between the two frames: left (1 + 0) / 2 = 0.5, right (-1 + 0.5) / 2 =
    // -0.25.
    mixer.Start(stereo, true, 1.0f, 0.5);
    float out[6];
    mixer.Mix(out, 3);
    // Positions 0.5, 1.0, 1.5 (frames); 1.5 lies between the last frame and the first.
    const float expected[] = {0.5f, -0.25f, 0.0f, 0.5f, 0.5f, -0.25f};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
    EXPECT_EQ(mixer.ActiveVoices(), 1);
}

TEST(AudioMixer, DeadVoicesIgnoreCallsAndIdsAreNotReused) {
    AudioMixer mixer(100);
    auto clip = std::make_shared<const AudioClip>("c", 100, 1, std::vector<float>(10, 0.5f));
    AudioMixer::VoiceId first = mixer.Start(clip, false, 1.0f);
    // The clip lasts 10 / 100 = 0.1 s, so this runs well past its end.
    mixer.Advance(1.0);
    EXPECT_FALSE(mixer.IsActive(first));
    AudioMixer::VoiceId second = mixer.Start(clip, false, 1.0f);
    EXPECT_NE(first, second);
    // A stale id must not touch the voice started later, which is why ids are not handed out
    // again.
    mixer.SetGain(first, 0.0f);
    mixer.Seek(first, 0.05);
    mixer.Stop(first);
    EXPECT_TRUE(mixer.IsActive(second));
    EXPECT_DOUBLE_EQ(mixer.Position(first), 0.0);
    // Id 0 means no voice was started, here for a null clip and for one without frames, even when
    // looping.
    EXPECT_EQ(mixer.Start(nullptr, false, 1.0f), 0u);
    EXPECT_EQ(mixer.Start(std::make_shared<const AudioClip>("e", 100, 1, std::vector<float>{}), true, 1.0f), 0u);
}

TEST(Synth, NoteNamesGiveEqualTemperedPitches) {
    const std::pair<const char*, float> notes[] = {
        {"A4", 440.0f},    {"A5", 880.0f},  {"A3", 220.0f},    {"C4", 261.626f},  {"C#4", 277.183f},
        {"Eb3", 155.563f}, {"B0", 30.868f}, {"Cb4", 246.942f}, {"G#7", 3322.44f},
    };
    // The tolerance is relative, so low and high notes are held to the same precision.
    for (const auto& [name, hz] : notes) EXPECT_NEAR(Synth::NoteHz(name), hz, hz * 1e-4) << name;
    for (const char* bad : {"", "H4", "A", "A#", "A9", "a4", "A44", "C#b4"})
        EXPECT_THROW(Synth::NoteHz(bad), std::invalid_argument) << bad;
}

// Traced for a note held 1 s: at 0.2 s the decay is half done, 1 - 0.5 * 0.5 = 0.75; at 1.2 s half
// the release has passed, 0.5 * 0.5 = 0.25.
TEST(Synth, EnvelopeRisesDecaysHoldsAndReleases) {
    Synth::Envelope env{0.1f, 0.2f, 0.5f, 0.4f};
    const std::pair<float, float> points[] = {
        {-0.1f, 0.0f}, {0.0f, 0.0f}, {0.05f, 0.5f}, {0.1f, 1.0f}, {0.2f, 0.75f},
        {0.3f, 0.5f},  {0.9f, 0.5f}, {1.2f, 0.25f}, {1.4f, 0.0f}, {3.0f, 0.0f},
    };
    for (const auto& [t, level] : points) EXPECT_NEAR(env.Level(t, 1.0f), level, 1e-5) << t;
    // Released during the attack: fades from where it got to, not from full.
    EXPECT_NEAR(env.Level(0.25f, 0.05f), 0.5f * (1.0f - 0.2f / 0.4f), 1e-5);
}

TEST(Synth, LoopingBufferWrapsTheTailOntoItsStart) {
    Synth::Tone tone;
    tone.Wave = Synth::WaveEnum::Sine;
    tone.StartHz = 50.0f;
    tone.Held = 0.2f;
    tone.Env = {0.0f, 0.0f, 1.0f, 0.0f};
    Synth::Buffer looping(1000, 0.25f, true);
    // The buffer holds 250 samples and the tone covers 150 to 350, so the last 100 wrap onto
    // samples 0 to 99.
    looping.Add(0.15f, tone); // rings 0.1 s past the end
    Synth::Buffer plain(1000, 0.25f, false);
    plain.Add(0.15f, tone);
    EXPECT_NE(looping.Samples()[50], 0.0f);
    EXPECT_FLOAT_EQ(plain.Samples()[50], 0.0f);
    // Sample 200 lies outside the wrapped part, so both buffers must agree there.
    EXPECT_FLOAT_EQ(looping.Samples()[200], plain.Samples()[200]);
}

} // namespace
