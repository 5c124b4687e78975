#pragma once

#include "platform/audio/AudioMixer.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine {

// The sound card through SDL_mixer. SDL_mixer opens the device and pulls
// samples through its music hook; the mixing itself is ours so positions,
// seeking and loops are exact. Internal to the audio library.
class SdlMixerDevice {
public:
    /// Null when no device can be opened; `error` says why.
    static std::unique_ptr<SdlMixerDevice> Open(std::shared_ptr<AudioMixer> mixer, std::string& error);
    /// Shuts down what failed opens left running (see Open); for the end of the game.
    static void ReleaseFailedOpens();
    ~SdlMixerDevice();
    SdlMixerDevice(const SdlMixerDevice&) = delete;
    SdlMixerDevice& operator=(const SdlMixerDevice&) = delete;

private:
    explicit SdlMixerDevice(std::shared_ptr<AudioMixer> mixer);
    static void Pull(void* self, unsigned char* stream, int bytes);

    std::shared_ptr<AudioMixer> mixer;
    std::vector<float> buffer; // touched only by the audio thread
};

} // namespace Engine
