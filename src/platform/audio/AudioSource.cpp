/*
 * Plays sounds by holding mixer voice ids, one for the clip and a list for one-shots. The mixer
 * does the actual playback, so loop, mute and volume are kept here and also pushed to the live
 * voices; with id 0 or a finished id the push has no effect. startTime counts only while the clip
 * is not playing and is used up by the next Play.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioSystem.h"

#include <algorithm>

namespace Engine {

AudioSource::AudioSource() : AudioSource(AudioSystem::Main()) {}

AudioSource::AudioSource(AudioSystem& system) : mixer(system.Mixer()) {}

AudioSource::~AudioSource() { Stop(); }

void AudioSource::SetClip(AudioClipRef newClip) {
    // Compares the pointers, not the names. One-shots keep playing through a change of clip.
    if (newClip == clip) return;
    mixer->Stop(voice);
    voice = 0;
    startTime = 0.0f;
    clip = std::move(newClip);
}

void AudioSource::SetLoop(bool value) {
    loop = value;
    mixer->SetLoop(voice, loop);
}

void AudioSource::SetMute(bool value) {
    mute = value;
    ApplyGain();
}

void AudioSource::SetVolume(float value) {
    volume = std::clamp(value, 0.0f, 1.0f);
    ApplyGain();
}

void AudioSource::ApplyGain() {
    mixer->SetGain(voice, Gain());
    for (const OneShot& s : oneShots) mixer->SetGain(s.Voice, Gain(s.Scale));
}

void AudioSource::Play() {
    mixer->Stop(voice);
    // Start returns 0 when there is no clip, which leaves this player not playing.
    voice = mixer->Start(clip, loop, Gain(), startTime);
    startTime = 0.0f;
}

void AudioSource::Stop() {
    mixer->Stop(voice);
    voice = 0;
    startTime = 0.0f;
    for (const OneShot& s : oneShots) mixer->Stop(s.Voice);
    oneShots.clear();
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
    PruneOneShots();
    float scale = std::max(0.0f, volumeScale);
    // The scale is kept with the id so that a later volume or mute change can work out this
    // sound's gain again.
    if (AudioMixer::VoiceId id = mixer->Start(oneShot, false, Gain(scale))) oneShots.push_back(OneShot{id, scale});
}

void AudioSource::PruneOneShots() const {
    std::erase_if(oneShots, [this](const OneShot& s) { return !mixer->IsActive(s.Voice); });
}

bool AudioSource::IsPlaying() const { return voice != 0 && mixer->IsActive(voice); }

bool AudioSource::IsPlayingOneShot() const {
    PruneOneShots();
    return !oneShots.empty();
}

float AudioSource::Time() const {
    if (IsPlaying()) return static_cast<float>(mixer->Position(voice));
    return startTime;
}

void AudioSource::SetTime(float seconds) {
    if (IsPlaying()) {
        mixer->Seek(voice, seconds);
        return;
    }
    float length = clip ? clip->Length() : 0.0f;
    startTime = std::clamp(seconds, 0.0f, length);
}

} // namespace Engine
