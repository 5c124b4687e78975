#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace Engine;

namespace {

// SDL's "dummy" driver consumes samples at the real rate without a sound
// card, so the SDL_mixer path runs in CI too.
TEST(AudioDevice, SdlMixerPullsSamplesAndPlayersFinish) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioSystem audio(AudioSystem::Options{AudioSystem::BackendEnum::Device, 44100});
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_FALSE(audio.IsSilent());
    EXPECT_EQ(audio.BackendName(), "SDL_mixer");

    auto clip = std::make_shared<const AudioClip>("tone", 44100, 1, std::vector<float>(4410, 0.25f));
    AudioSource source(audio);
    source.SetClip(clip);
    // Looping first, so a test thread that a loaded machine holds up longer than
    // the clip lasts still sees the device move the position; then the player
    // must run out on its own. The bounds only keep a broken device from
    // hanging the suite.
    source.SetLoop(true);
    source.Play();
    float seen = 0.0f;
    for (int i = 0; i < 6000 && seen <= 0.0f; ++i) {
        seen = source.Time();
        SDL_Delay(5);
    }
    EXPECT_GT(seen, 0.0f) << "the device never pulled samples";
    EXPECT_LE(seen, clip->Length());
    EXPECT_TRUE(source.IsPlaying()) << "a looping player keeps playing";
    source.SetLoop(false);
    for (int i = 0; i < 6000 && source.IsPlaying(); ++i) SDL_Delay(5);
    EXPECT_FALSE(source.IsPlaying());
}

TEST(AudioDevice, UnavailableDeviceFallsBackToSilentWithAnError) {
    LogCapture log;
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AudioSystem audio(AudioSystem::Options{AudioSystem::BackendEnum::Device, 44100});
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_TRUE(audio.IsSilent());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "No sound device"));

    AudioSource source(audio); // and the players still work, silently
    source.SetClip(std::make_shared<const AudioClip>("c", 100, 1, std::vector<float>(100)));
    source.Play();
    audio.Update(0.5);
    EXPECT_NEAR(source.Time(), 0.5f, 1e-4);
}

TEST(AudioDevice, EnvironmentCanForceSilence) {
    setenv("PUPS_AUDIO", "silent", 1);
    AudioSystem audio;
    unsetenv("PUPS_AUDIO");
    EXPECT_TRUE(audio.IsSilent());
}

} // namespace
