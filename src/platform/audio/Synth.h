#pragma once

#include "platform/audio/AudioClip.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Engine::Synth {

enum class WaveEnum : std::uint8_t { Square, Triangle, Saw, Sine, Noise };

/// Attack, decay and release in seconds; sustain is a level 0..1.
struct Envelope {
    float Attack = 0.005f;
    float Decay = 0.05f;
    float Sustain = 0.7f;
    float Release = 0.05f;

    /// Level at `t` seconds after the note began, for a note held `held` seconds.
    float Level(float t, float held) const;
};

/// One synthesised note. For noise, the frequency is how often the noise
/// takes a new value: high is hiss, low is rumble.
struct Tone {
    WaveEnum Wave = WaveEnum::Square;
    float Duty = 0.5f; // square only: 0.125, 0.25, 0.5 are the classic widths
    float StartHz = 440.0f;
    float EndHz = 0.0f; // 0: same as StartHz; otherwise an exponential glide over Held
    float VibratoHz = 0.0f;
    float VibratoSemitones = 0.0f;
    float Held = 0.1f; // seconds before the release
    Envelope Env;
    float Volume = 0.5f;
};

/// Frequency of a note name such as "A4", "C#5" or "Eb3"; throws
/// std::invalid_argument for anything else.
float NoteHz(std::string_view note);

// A mono sample buffer that tones are added into. A looping buffer wraps
// whatever rings past its end back onto its start, so the loop has no seam.
class Buffer {
public:
    Buffer(int sampleRate, float seconds, bool loops = false);

    void Add(float atSeconds, const Tone& tone);
    /// One-pole low-pass: takes the edge off square waves and noise.
    void LowPass(float cutoffHz);
    /// One-pole high-pass that removes any steady offset (a short low note
    /// leaves one), which would thump when the sound starts and stops.
    void RemoveOffset(float cutoffHz = 20.0f);
    /// Scales so the loudest sample reaches `peak`.
    void Normalize(float peak);

    int SampleRate() const { return sampleRate; }
    const std::vector<float>& Samples() const { return samples; }
    AudioClipRef ToClip(std::string name) const;

private:
    int sampleRate;
    bool loops;
    std::vector<float> samples;
};

/// A line of music: notes as "C5:2 E5:2 -:4", lengths in steps (a rest is
/// "-"); every note is played with the given tone (its pitch replaced).
struct Track {
    std::string_view Notes;
    Tone Voice;
    float Gate = 0.85f; // share of each note's length that is held
};

/// Drums: one character per step, 'k' kick, 's' snare, 'h' hat, '.' rest.
struct DrumTrack {
    std::string_view Pattern;
    float Volume = 0.4f;
};

struct Song {
    float StepSeconds = 0.125f;
    int Steps = 128; // length of the song in steps; tracks repeat to fill it
    std::vector<Track> Tracks;
    std::vector<DrumTrack> Drums;
    bool Loops = true;
};

Buffer Render(const Song& song, int sampleRate);

} // namespace Engine::Synth
