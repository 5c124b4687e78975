#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"

#include <memory>
#include <vector>

namespace Engine {

class AudioSystem;

// A sound player: one clip that plays once or loops (music), plus any number
// of one-shot sounds played on top of it. Volume and mute apply to both;
// a muted player keeps playing silently, so its time goes on.
class AudioSource {
public:
    /// A player on the process's sound output.
    AudioSource();
    explicit AudioSource(AudioSystem& system);
    /// Stops everything this player plays.
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    /// Changing the clip stops the old one; setting the same clip does nothing.
    void SetClip(AudioClipRef clip);
    const AudioClipRef& Clip() const { return clip; }

    void SetLoop(bool loop);
    bool Loop() const { return loop; }
    void SetMute(bool mute);
    bool Mute() const { return mute; }
    /// 0..1.
    void SetVolume(float volume);
    float Volume() const { return volume; }

    /// Plays the clip from the start (or from a time set while stopped);
    /// a clip already playing starts over.
    void Play();
    /// Stops the clip and every one-shot sound of this player.
    void Stop();
    /// Plays a clip once on top of whatever plays, at volume x volumeScale.
    /// Not affected by Loop, Stop of the clip only through Stop().
    void PlayOneShot(const AudioClipRef& oneShot, float volumeScale = 1.0f);

    /// True while the clip plays (one-shots do not count).
    bool IsPlaying() const;
    bool IsPlayingOneShot() const;
    /// Seconds into the clip while it plays; while stopped, where the next
    /// Play starts (0 unless set).
    float Time() const;
    void SetTime(float seconds);

private:
    struct OneShot {
        AudioMixer::VoiceId Voice = 0;
        float Scale = 1.0f;
    };
    float Gain(float scale = 1.0f) const { return mute ? 0.0f : volume * scale; }
    void ApplyGain();
    void PruneOneShots() const;

    std::shared_ptr<AudioMixer> mixer;
    AudioClipRef clip;
    bool loop = false;
    bool mute = false;
    float volume = 1.0f;
    float startTime = 0.0f;
    AudioMixer::VoiceId voice = 0;
    mutable std::vector<OneShot> oneShots;
};

} // namespace Engine
