/*
 * Keeps a list of playing voices and moves them through their clips, either with Mix, which
 * resamples and adds them into a stereo buffer, or with Advance, which only moves the positions.
 * Both drop a one-shot voice once Wrap reports that it ran out; its id then finds nothing, and
 * later calls on it have no effect. The voices, the next id and the master volume sit behind one
 * mutex.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Engine {

AudioMixer::AudioMixer(int outputRate) : outputRate(outputRate) {
    if (outputRate <= 0) throw std::invalid_argument("audio mixer: output rate must be positive");
}

// Takes no lock: the callers already hold the mutex, which is not recursive. The pointer is good
// only while they hold it, since Start and Stop can move the voices.
AudioMixer::Voice* AudioMixer::Find(VoiceId id) {
    for (Voice& v : voices)
        if (v.Id == id) return &v;
    return nullptr;
}

const AudioMixer::Voice* AudioMixer::Find(VoiceId id) const {
    for (const Voice& v : voices)
        if (v.Id == id) return &v;
    return nullptr;
}

bool AudioMixer::Wrap(Voice& v) {
    double frames = static_cast<double>(v.Clip->Frames());
    if (v.Position < frames) return true;
    if (!v.Loop) return false;
    // fmod rather than one subtraction, because a long step can pass the end several times: 250 in
    // a 100-frame loop becomes 50.
    v.Position = std::fmod(v.Position, frames);
    return true;
}

AudioMixer::VoiceId AudioMixer::Start(const AudioClipRef& clip, bool loop, float gain, double startSeconds) {
    // Refusing an empty clip here keeps Wrap and Seek from taking fmod by zero.
    if (!clip || clip->Frames() == 0) return 0;
    std::lock_guard lock(mutex);
    Voice v;
    v.Id = nextId++;
    v.Clip = clip;
    v.Loop = loop;
    v.Gain = gain;
    // Begins at the asked gain; otherwise the first buffer would ramp from 1.0.
    v.AppliedGain = gain;
    voices.push_back(std::move(v));
    Voice& added = voices.back();
    added.Position = std::max(0.0, startSeconds) * clip->SampleRate();
    if (!Wrap(added))
        added.Position = static_cast<double>(clip->Frames()); // at the very end: finishes on the next step
    return added.Id;
}

void AudioMixer::Stop(VoiceId id) {
    std::lock_guard lock(mutex);
    std::erase_if(voices, [id](const Voice& v) { return v.Id == id; });
}

void AudioMixer::SetGain(VoiceId id, float gain) {
    std::lock_guard lock(mutex);
    if (Voice* v = Find(id)) v->Gain = gain;
}

void AudioMixer::SetLoop(VoiceId id, bool loop) {
    std::lock_guard lock(mutex);
    if (Voice* v = Find(id)) v->Loop = loop;
}

void AudioMixer::Seek(VoiceId id, double seconds) {
    std::lock_guard lock(mutex);
    Voice* v = Find(id);
    if (!v) return;
    double frames = static_cast<double>(v->Clip->Frames());
    double target = std::max(0.0, seconds) * v->Clip->SampleRate();
    v->Position = v->Loop ? std::fmod(target, frames) : std::min(target, frames);
}

bool AudioMixer::IsActive(VoiceId id) const {
    std::lock_guard lock(mutex);
    return Find(id) != nullptr;
}

double AudioMixer::Position(VoiceId id) const {
    std::lock_guard lock(mutex);
    const Voice* v = Find(id);
    return v ? v->Position / v->Clip->SampleRate() : 0.0;
}

int AudioMixer::ActiveVoices() const {
    std::lock_guard lock(mutex);
    return static_cast<int>(voices.size());
}

void AudioMixer::SetMasterVolume(float volume) {
    std::lock_guard lock(mutex);
    masterVolume = std::clamp(volume, 0.0f, 1.0f);
}

float AudioMixer::MasterVolume() const {
    std::lock_guard lock(mutex);
    return masterVolume;
}

void AudioMixer::Advance(double seconds) {
    if (seconds <= 0.0) return;
    std::lock_guard lock(mutex);
    std::erase_if(voices, [seconds](Voice& v) {
        v.Position += seconds * v.Clip->SampleRate();
        v.AppliedGain = v.Gain;
        return !Wrap(v);
    });
}

void AudioMixer::Mix(float* stereo, int frames) {
    // Voices add to the buffer, so it has to start at zero; with no voices it stays silent.
    std::fill(stereo, stereo + static_cast<std::size_t>(frames) * 2, 0.0f);
    std::lock_guard lock(mutex);
    std::erase_if(voices, [&](Voice& v) {
        const AudioClip& clip = *v.Clip;
        const std::vector<float>& s = clip.Samples();
        const std::size_t clipFrames = clip.Frames();
        const int channels = clip.Channels();
        // Clip frames per output frame: a 22050 Hz clip on a 44100 Hz output moves 0.5 each time,
        // and frac blends the two neighbouring frames.
        const double step = static_cast<double>(clip.SampleRate()) / outputRate;
        // The gain moves in equal steps and arrives on the last frame: 0 to 1 over 4 frames gives
        // 0.25, 0.5, 0.75, 1.
        const float gainStep = (v.Gain - v.AppliedGain) / static_cast<float>(frames);
        float gain = v.AppliedGain;
        for (int i = 0; i < frames; ++i) {
            gain += gainStep;
            auto index = static_cast<std::size_t>(v.Position);
            float frac = static_cast<float>(v.Position - static_cast<double>(index));
            std::size_t nextIndex = index + 1;
            // A loop blends its last frame into its first, so the seam is interpolated like the
            // rest; a one-shot holds its last frame.
            if (nextIndex >= clipFrames) nextIndex = v.Loop ? 0 : index;
            float left, right;
            if (channels == 1) {
                left = right = s[index] + (s[nextIndex] - s[index]) * frac;
            } else {
                left = s[index * 2] + (s[nextIndex * 2] - s[index * 2]) * frac;
                right = s[index * 2 + 1] + (s[nextIndex * 2 + 1] - s[index * 2 + 1]) * frac;
            }
            stereo[i * 2] += left * gain * masterVolume;
            stereo[i * 2 + 1] += right * gain * masterVolume;
            v.Position += step;
            if (!Wrap(v)) return true;
        }
        // Set exactly, so rounding in the ramp does not carry over into the next buffer.
        v.AppliedGain = v.Gain;
        return false;
    });
}

} // namespace Engine
