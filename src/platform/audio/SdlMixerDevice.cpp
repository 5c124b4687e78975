#include "platform/audio/SdlMixerDevice.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {
int failedOpensHeld = 0;
}

SdlMixerDevice::SdlMixerDevice(std::shared_ptr<AudioMixer> mixer) : mixer(std::move(mixer)) {}

void SdlMixerDevice::ReleaseFailedOpens() {
    for (; failedOpensHeld > 0; --failedOpensHeld) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<SdlMixerDevice> SdlMixerDevice::Open(std::shared_ptr<AudioMixer> mixer, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // No format changes allowed: SDL converts to whatever the card wants, so
    // the hook always gets 16-bit stereo at the mixer's rate.
    if (Mix_OpenAudioDevice(mixer->OutputRate(), AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        error = Mix_GetError();
        // Quitting the subsystem now waits for SDL's device watcher to wake
        // (a tenth of a second, on the way to the first frame); it stays up,
        // asleep, until the game ends.
        ++failedOpensHeld;
        return nullptr;
    }
    std::unique_ptr<SdlMixerDevice> device(new SdlMixerDevice(std::move(mixer)));
    Mix_HookMusic(&SdlMixerDevice::Pull, device.get());
    return device;
}

SdlMixerDevice::~SdlMixerDevice() {
    Mix_HookMusic(nullptr, nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlMixerDevice::Pull(void* self, unsigned char* stream, int bytes) {
    auto* device = static_cast<SdlMixerDevice*>(self);
    int frames = bytes / static_cast<int>(2 * sizeof(std::int16_t));
    device->buffer.resize(static_cast<std::size_t>(frames) * 2);
    device->mixer->Mix(device->buffer.data(), frames);
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    for (std::size_t i = 0; i < device->buffer.size(); ++i) {
        float v = std::clamp(device->buffer[i], -1.0f, 1.0f);
        out[i] = static_cast<std::int16_t>(std::lround(v * 32767.0f));
    }
}

} // namespace Engine
