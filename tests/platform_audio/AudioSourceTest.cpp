/*
 * Drives AudioSource players on a silent AudioSystem, where no device runs and time moves when a
 * test calls Update or mixes a frame. A player's clip and its one-shots are separate voices in the
 * system's shared mixer. The tests watch them through the player's time and state, the mixer's
 * voice count and the level of a mixed sample. The last tests cover clip validation, name
 * comparison and the hook that ties audio to the frame loop.
 */
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Engine;

namespace {

// A clip of `seconds` at 1000 frames a second whose every sample is `level`,
// so the output of the mixer shows the gain directly.
AudioClipRef Flat(const char* name, float seconds, float level = 1.0f) {
    // The frame count is cut to a whole number: 0.25 s gives 250 frames.
    return std::make_shared<const AudioClip>(name, 1000, 1,
                                             std::vector<float>(static_cast<std::size_t>(seconds * 1000), level));
}

// The mixer runs at the same 1000 Hz as the clips from Flat, so one output frame reads one clip
// frame and no interpolation blurs the levels.
struct SilentAudio : testing::Test {
    AudioSystem audio{AudioSystem::Options{AudioSystem::BackendEnum::Silent, 1000}};
    AudioClipRef music = Flat("music", 2.0f);
    AudioClipRef blip = Flat("blip", 0.25f);

    /// First left sample of the next mixed millisecond (the mix also moves time on by 1 ms).
    float Output() {
        float frame[2];
        audio.Mixer()->Mix(frame, 1);
        return frame[0];
    }
};

TEST_F(SilentAudio, ClipPlaysOnceAndStopsAtItsEnd) {
    ASSERT_TRUE(audio.IsSilent());
    AudioSource source(audio);
    source.SetClip(music);
    EXPECT_FALSE(source.IsPlaying());
    source.Play();
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_FLOAT_EQ(source.Time(), 0.0f);
    audio.Update(0.5);
    EXPECT_NEAR(source.Time(), 0.5f, 1e-4);
    audio.Update(1.49);
    EXPECT_TRUE(source.IsPlaying());
    // The total is now 0.5 + 1.49 + 0.02 = 2.01 s, just past the 2 s clip. A finished player
    // reports time 0, not the clip's length.
    audio.Update(0.02);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_FLOAT_EQ(source.Time(), 0.0f);
}

TEST_F(SilentAudio, LoopWrapsTimeUntilLoopIsSwitchedOff) {
    AudioSource source(audio);
    source.SetClip(music);
    source.SetLoop(true);
    source.Play();
    audio.Update(5.25);
    EXPECT_TRUE(source.IsPlaying());
    // 5.25 s is two full passes of 2 s plus 1.25 s.
    EXPECT_NEAR(source.Time(), 1.25f, 1e-4);

    source.SetLoop(false); // finishes the current pass, then stops
    audio.Update(0.7);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_NEAR(source.Time(), 1.95f, 1e-4);
    // Reaches 2.05 s in the current pass, and with looping off the end now counts.
    audio.Update(0.1);
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(SilentAudio, OneShotsPlayOnTopAndDoNotCountAsPlaying) {
    AudioSource source(audio);
    // A one-shot needs no clip set on the player.
    source.PlayOneShot(blip);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_TRUE(source.IsPlayingOneShot());

    source.SetClip(music);
    source.SetLoop(true);
    source.Play();
    source.PlayOneShot(blip);
    // Three voices: the looping clip and two overlapping one-shots of the same blip.
    EXPECT_EQ(audio.Mixer()->ActiveVoices(), 3);
    audio.Update(0.3); // both one-shots are over, the loop goes on
    EXPECT_FALSE(source.IsPlayingOneShot());
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_NEAR(source.Time(), 0.3f, 1e-4);
    EXPECT_EQ(audio.Mixer()->ActiveVoices(), 1);

    source.PlayOneShot(nullptr); // nothing to play is not an error
    EXPECT_FALSE(source.IsPlayingOneShot());
}

TEST_F(SilentAudio, MutedPlayerIsSilentButItsTimeGoesOn) {
    AudioSource source(audio);
    source.SetClip(music);
    source.SetMute(true);
    source.Play();
    source.PlayOneShot(blip);
    EXPECT_FLOAT_EQ(Output(), 0.0f);
    audio.Update(1.0);
    EXPECT_TRUE(source.Mute());
    EXPECT_TRUE(source.IsPlaying());
    // The extra millisecond comes from the frame mixed by Output.
    EXPECT_NEAR(source.Time(), 1.001f, 1e-4);

    source.SetMute(false);
    Output(); // the first buffer after a change ramps
    // The blip ended long ago, so the full level is the music alone.
    EXPECT_FLOAT_EQ(Output(), 1.0f);
    audio.Update(1.5);
    EXPECT_FALSE(source.IsPlaying()); // muted or not, the clip ended on time
}

TEST_F(SilentAudio, VolumeOneShotScaleAndMasterVolumeMultiply) {
    AudioSource source(audio);
    source.SetVolume(0.5f);
    source.PlayOneShot(blip, 0.5f);
    // Player volume 0.5 times one-shot scale 0.5 gives 0.25; the master volume then halves it to
    // 0.125.
    EXPECT_FLOAT_EQ(Output(), 0.25f);
    audio.SetMasterVolume(0.5f);
    EXPECT_FLOAT_EQ(Output(), 0.125f);
    source.SetVolume(1.0f); // applies to one-shots already playing
    // Discarded because a changed player volume ramps over one mix. The master volume change above
    // shows in full at once.
    Output();
    EXPECT_FLOAT_EQ(Output(), 0.25f);
    // Volumes are clamped to the range 0 to 1, for the player and the master alike.
    source.SetVolume(7.0f);
    EXPECT_FLOAT_EQ(source.Volume(), 1.0f);
    audio.SetMasterVolume(-1.0f);
    EXPECT_FLOAT_EQ(audio.MasterVolume(), 0.0f);
}

TEST_F(SilentAudio, StopEndsTheClipAndEveryOneShot) {
    AudioSource source(audio);
    source.SetClip(music);
    source.Play();
    source.PlayOneShot(blip);
    audio.Update(0.1);
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_FALSE(source.IsPlayingOneShot());
    EXPECT_FLOAT_EQ(source.Time(), 0.0f);
    EXPECT_EQ(audio.Mixer()->ActiveVoices(), 0);

    source.Play(); // a stopped clip starts again from the top
    audio.Update(0.2);
    EXPECT_NEAR(source.Time(), 0.2f, 1e-4);
}

TEST_F(SilentAudio, TimeSeeksWhilePlayingAndSetsTheStartWhileStopped) {
    AudioSource source(audio);
    source.SetClip(music);
    source.SetTime(1.5f);
    EXPECT_FLOAT_EQ(source.Time(), 1.5f);
    source.Play();
    audio.Update(0.25);
    EXPECT_NEAR(source.Time(), 1.75f, 1e-4);
    source.SetTime(0.5f);
    EXPECT_NEAR(source.Time(), 0.5f, 1e-4);
    source.SetTime(99.0f); // past the end of a clip that does not loop: it ends
    // The seek is followed by a small step of time before the end is checked.
    audio.Update(0.001);
    EXPECT_FALSE(source.IsPlaying());

    // With the player stopped, the start time is clamped to the clip: -3 becomes 0 and 99 becomes
    // its length, 2.
    source.SetTime(-3.0f);
    EXPECT_FLOAT_EQ(source.Time(), 0.0f);
    source.SetTime(99.0f);
    EXPECT_FLOAT_EQ(source.Time(), 2.0f);
}

TEST_F(SilentAudio, PlayRestartsAndChangingTheClipStopsTheOldOne) {
    AudioSource source(audio);
    source.SetClip(music);
    source.Play();
    audio.Update(1.0);
    // Play on a running clip rewinds it instead of being ignored.
    source.Play();
    EXPECT_FLOAT_EQ(source.Time(), 0.0f);

    audio.Update(0.5);
    source.SetClip(music); // the same clip: nothing happens
    EXPECT_NEAR(source.Time(), 0.5f, 1e-4);
    source.SetClip(Flat("other", 1.0f));
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.Clip()->Name(), "other");

    source.SetClip(nullptr);
    // Without a clip, Play does nothing and raises no error.
    source.Play();
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(SilentAudio, DestroyedPlayerLeavesNothingPlaying) {
    {
        AudioSource source(audio);
        source.SetClip(music);
        source.SetLoop(true);
        source.Play();
        source.PlayOneShot(blip);
        // Proves that both voices were running, so the zero below is the destructor's work. The
        // mixer outlives the player, and a looping voice would never end by itself.
        ASSERT_EQ(audio.Mixer()->ActiveVoices(), 2);
    }
    EXPECT_EQ(audio.Mixer()->ActiveVoices(), 0);
}

TEST(AudioClip, RejectsMalformedPcm) {
    struct Case {
        int Rate;
        int Channels;
        std::size_t Samples;
    };
    // Nine samples divide evenly by three channels, so that case fails on the channel count
    // itself. Three samples in stereo fail because they leave half a frame.
    const Case bad[] = {{0, 1, 10}, {-44100, 1, 10}, {44100, 0, 10}, {44100, 3, 9}, {44100, 2, 3}};
    for (const Case& c : bad)
        EXPECT_THROW(AudioClip("x", c.Rate, c.Channels, std::vector<float>(c.Samples)), std::invalid_argument)
            << c.Rate << " " << c.Channels << " " << c.Samples;
    // 50 samples in two channels are 25 frames, and 25 / 100 Hz is 0.25 s.
    AudioClip stereo("s", 100, 2, std::vector<float>(50));
    EXPECT_EQ(stereo.Frames(), 25u);
    EXPECT_FLOAT_EQ(stereo.Length(), 0.25f);
}

// Separate clip objects match by name alone, but a null never matches, not even another null.
TEST(AudioClip, SameNameNeedsTwoClips) {
    auto a = Flat("theme", 0.1f);
    auto b = Flat("theme", 0.2f);
    auto c = Flat("other", 0.1f);
    EXPECT_TRUE(SameClipName(a, b));
    EXPECT_FALSE(SameClipName(a, c));
    EXPECT_FALSE(SameClipName(a, nullptr));
    EXPECT_FALSE(SameClipName(nullptr, nullptr));
}

} // namespace

namespace {

TEST(SilentAudioInTheGame, FrameLoopMovesTimeOnAndHeadlessMeansSilent) {
    Engine::Runtime runtime;
    runtime.SetHeadless(true);
    Engine::AudioSystem audio(Engine::AudioSystem::Options{Engine::AudioSystem::BackendEnum::Silent, 1000});
    int hook = audio.AttachTo(runtime);
    Engine::AudioSource source(audio);
    source.SetClip(Flat("level", 1.0f));
    source.Play();
    // Ten frames of 0.02 s move the clip to 0.2 s through the hook, with no call to Update here.
    runtime.RunFrames(10, 0.02f);
    EXPECT_NEAR(source.Time(), 0.2f, 1e-3);
    // With the hook gone, the same ten frames must leave the time unchanged. The runtime also
    // outlives audio, being declared first.
    runtime.RemoveHook(hook);
    runtime.RunFrames(10, 0.02f);
    EXPECT_NEAR(source.Time(), 0.2f, 1e-3);

    EXPECT_TRUE(Engine::AudioSystem::Main().IsSilent());
}

} // namespace
