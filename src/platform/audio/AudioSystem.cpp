/*
 * Chooses between a sound device and silent running around one shared mixer. The device is tried
 * unless silence was asked for, and a failed open leaves device null, which is what the rest of
 * the class takes as silent.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/audio/SdlMixerDevice.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Time.h"

#include <cstdlib>
#include <string>

namespace Engine {

namespace {

// Only Auto looks at the variable, so a headless Main stays silent even with PUPS_AUDIO=device.
AudioSystem::BackendEnum FromEnvironment(AudioSystem::BackendEnum asked) {
    if (asked != AudioSystem::BackendEnum::Auto) return asked;
    const char* env = std::getenv("PUPS_AUDIO");
    if (!env) return asked;
    std::string value = env;
    if (value == "silent") return AudioSystem::BackendEnum::Silent;
    if (value == "device") return AudioSystem::BackendEnum::Device;
    Log::Warning("PUPS_AUDIO=\"" + value + "\" is neither \"silent\" nor \"device\"; choosing by itself");
    return asked;
}

} // namespace

AudioSystem::AudioSystem() : AudioSystem(Options{}) {}

AudioSystem::AudioSystem(Options options) : mixer(std::make_shared<AudioMixer>(options.SampleRate)) {
    BackendEnum backend = FromEnvironment(options.Backend);
    if (backend == BackendEnum::Silent) return;
    std::string error;
    device = SdlMixerDevice::Open(mixer, error);
    if (!device) {
        std::string line = "No sound device (" + error + "); sound runs silent";
        if (backend == BackendEnum::Device)
            Log::Error(line);
        else
            Log::Message(line);
    }
}

AudioSystem::~AudioSystem() {
    // Closed by hand because members are destroyed only after this body, and the device has to be
    // gone before the call below.
    device.reset();
    SdlMixerDevice::ReleaseFailedOpens();
}

AudioSystem& AudioSystem::Main() {
    // The options are worked out once, so a Runtime that appears after the first call changes
    // nothing.
    static AudioSystem system([] {
        Options options;
        if (Runtime* runtime = Runtime::TryCurrent(); runtime && runtime->Headless())
            options.Backend = BackendEnum::Silent;
        return options;
    }());
    return system;
}

int AudioSystem::AttachTo(Runtime& runtime) {
    // The hook keeps this pointer, so it has to be removed before the system is destroyed.
    return runtime.AddRenderHook([this](float) { Update(Time::UnscaledDeltaTime()); });
}

void AudioSystem::Update(double realDeltaSeconds) {
    // With a device, Mix already moves the voices; advancing here too would count the time twice.
    if (IsSilent()) mixer->Advance(realDeltaSeconds);
}

} // namespace Engine
