#pragma once

#include "platform/audio/AudioMixer.h"

#include <memory>
#include <string_view>

namespace Engine {

class Runtime;
class SdlMixerDevice;

// The sound output: a mixer and, when one can be opened, the sound device
// behind it (SDL_mixer). Without a device (no sound card, CI, or asked for
// with PUPS_AUDIO=silent) it runs silent: the players keep their time,
// playing flag and mute exactly as they would with sound, driven by Update.
class AudioSystem {
public:
    enum class BackendEnum : std::uint8_t {
        Auto,   // the device when it opens, else silent; PUPS_AUDIO=silent|device overrides
        Device, // the device; falls back to silent with a logged error
        Silent,
    };
    struct Options {
        BackendEnum Backend = BackendEnum::Auto;
        int SampleRate = 44100;
    };

    AudioSystem();
    explicit AudioSystem(Options options);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    /// The process's sound output, opened on first use: silent when the
    /// running Runtime is headless, otherwise with default options.
    static AudioSystem& Main();

    bool IsSilent() const { return device == nullptr; }
    std::string_view BackendName() const { return IsSilent() ? "silent" : "SDL_mixer"; }

    /// Once per rendered frame with the real (unscaled) frame time: moves the
    /// silent mode's voices on. The device keeps its own time, so this does
    /// nothing there.
    void Update(double realDeltaSeconds);

    /// The volume of everything, 0..1.
    void SetMasterVolume(float volume) { mixer->SetMasterVolume(volume); }
    float MasterVolume() const { return mixer->MasterVolume(); }

    const std::shared_ptr<AudioMixer>& Mixer() const { return mixer; }

    /// Calls Update at the end of every frame of the runtime (after the frame's
    /// time is known) until the returned id is removed from the runtime.
    int AttachTo(Runtime& runtime);

private:
    std::shared_ptr<AudioMixer> mixer;
    std::unique_ptr<SdlMixerDevice> device;
};

} // namespace Engine
