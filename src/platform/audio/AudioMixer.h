#pragma once

#include "platform/audio/AudioClip.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace Engine {

// Plays clips as voices and keeps their positions. The same mixer serves the
// sound device (which pulls samples with Mix from its own thread) and the
// silent mode (where Advance moves the voices along without making sound),
// so players behave the same with and without a device. All calls are
// thread-safe.
class AudioMixer {
public:
    /// Identifies a voice; 0 is never a voice. A finished voice's id stays dead.
    using VoiceId = std::uint64_t;

    explicit AudioMixer(int outputRate);

    int OutputRate() const { return outputRate; }

    /// Starts the clip at `startSeconds` into it; returns 0 for an empty clip.
    VoiceId Start(const AudioClipRef& clip, bool loop, float gain, double startSeconds = 0.0);
    void Stop(VoiceId id);
    void SetGain(VoiceId id, float gain);
    void SetLoop(VoiceId id, bool loop);
    /// Jumps to this time in the clip (clamped to the clip; wrapped for a loop).
    void Seek(VoiceId id, double seconds);

    bool IsActive(VoiceId id) const;
    /// Seconds into the clip, or 0 when the voice is not active.
    double Position(VoiceId id) const;
    int ActiveVoices() const;

    /// 0..1, applied on top of every voice's gain.
    void SetMasterVolume(float volume);
    float MasterVolume() const;

    /// Moves every voice on by this much time without output.
    void Advance(double seconds);
    /// Writes `frames` interleaved stereo frames and moves the voices on.
    void Mix(float* stereo, int frames);

private:
    struct Voice {
        VoiceId Id = 0;
        AudioClipRef Clip;
        double Position = 0.0; // in clip frames
        bool Loop = false;
        float Gain = 1.0f;
        float AppliedGain = 1.0f; // ramps toward Gain over a mix buffer, so volume changes do not click
    };

    Voice* Find(VoiceId id);
    const Voice* Find(VoiceId id) const;
    static bool Wrap(Voice& v); // false when a one-shot voice ran off its end

    mutable std::mutex mutex;
    int outputRate;
    float masterVolume = 1.0f;
    VoiceId nextId = 1;
    std::vector<Voice> voices;
};

} // namespace Engine
