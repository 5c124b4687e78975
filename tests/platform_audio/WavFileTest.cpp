/*
 * Writes short clips to a temporary folder and checks the bytes as read back, then checks that a
 * failed write returns false and logs an error.
 */
#include "platform/audio/WavFile.h"
#include "platform/core/Log.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "../platform_services/TempFolder.h"

#include <filesystem>

using namespace Engine;

namespace {

// Read back with SDL's own WAV loader, so the header is checked by a reader
// we did not write.
TEST(WavFile, SdlReadsBackWhatWasWritten) {
    Testing::TempFolder folder("pups-wav");
    auto path = folder / "stereo.wav";
    AudioClip clip("s", 22050, 2, {0.0f, 0.5f, -0.5f, 1.0f, 2.0f, -3.0f});
    ASSERT_TRUE(WriteWav(clip, path));

    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 bytes = 0;
    ASSERT_NE(SDL_LoadWAV(path.string().c_str(), &spec, &data, &bytes), nullptr) << SDL_GetError();
    EXPECT_EQ(spec.freq, 22050);
    EXPECT_EQ(spec.channels, 2);
    EXPECT_EQ(spec.format, AUDIO_S16LSB);
    // Six samples of two bytes each, three per channel.
    ASSERT_EQ(bytes, 12u);
    const auto* s = reinterpret_cast<const Sint16*>(data);
    // The values fit a scale of 32767 with rounding: 0.5 gives 16383.5, hence 16384, while -3.0 is
    // held to -1.0 and gives -32767, not -32768.
    const Sint16 expected[] = {0, 16384, -16384, 32767, 32767, -32767}; // out of range is clamped
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s[i], expected[i]) << i;
    SDL_FreeWAV(data);
}

TEST(WavFile, UnwritablePathIsLogged) {
    Testing::TempFolder folder("pups-wav");
    LogCapture log;
    AudioClip clip("s", 100, 1, {0.0f});
    // The parent folders do not exist, and WriteWav is expected to fail rather than create them.
    EXPECT_FALSE(WriteWav(clip, folder / "no-such-folder" / "x" / "a.wav"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Cannot write"));
}

} // namespace
