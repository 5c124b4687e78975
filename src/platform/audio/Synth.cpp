/*
 * Turns notes and drum patterns into mono float samples. Render parses each track's text, makes a
 * Tone of each note and adds it to one Buffer; drum characters become short Tones the same way.
 * Buffer::Add generates a Tone sample by sample, shapes it with Envelope::Level and sums it onto
 * what is already there, without clipping. The filters and Normalize rewrite the samples present
 * when they are called, so a Tone added later misses them.
 */
#include "platform/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace Engine::Synth {

namespace {

constexpr float TwoPi = 6.28318530717958647692f;

// Smooths the jump of a square or saw edge over one sample, which removes
// most of the aliasing hiss of naive waves.
float PolyBlep(float t, float dt) {
    // Here t is the phase, 0 to 1, and dt the phase gained per sample. With dt 0.1, a phase of
    // 0.95 gives +0.25 and 0.05 gives -0.25, so the correction bends both sides of the edge
    // towards the middle. Callers add it at a rising edge and subtract it at a falling one.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// Noise from a fixed seed, so every run sounds the same. (A shift register
// started from a single bit would give a long run of equal values first,
// which short bursts hear as a thump.)
class Noise {
public:
    float Next() {
        // The state must never be zero, because shifts and xors would then yield zero for good.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t state = 0x9E3779B9u;
};

} // namespace

// The release fades from the level reached at `held`, not from Sustain, so a note let go early
// does not jump: with Attack 0.1 and held 0.05 it fades from 0.5. Zero Attack, Decay or Release
// skips that stage without dividing by zero.
float Envelope::Level(float t, float held) const {
    auto beforeRelease = [this](float at) {
        if (at < Attack) return Attack > 0 ? at / Attack : 1.0f;
        at -= Attack;
        if (at < Decay) return 1.0f - (1.0f - Sustain) * (at / Decay);
        return Sustain;
    };
    if (t < 0) return 0.0f;
    if (t < held) return beforeRelease(t);
    float released = t - held;
    if (released >= Release) return 0.0f;
    return beforeRelease(held) * (1.0f - released / Release);
}

float NoteHz(std::string_view note) {
    static constexpr int Semitone[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    if (note.size() < 2 || note[0] < 'A' || note[0] > 'G')
        throw std::invalid_argument("not a note: \"" + std::string(note) + "\"");
    int semitone = Semitone[note[0] - 'A'];
    std::size_t i = 1;
    // An accidental may cross the octave: Cb4 gives semitone -1, the same pitch as B3.
    if (note[i] == '#') {
        ++semitone;
        ++i;
    } else if (note[i] == 'b') {
        --semitone;
        ++i;
    }
    // Exactly one octave digit must remain. The length is tested first, so "A#" is rejected before
    // anything past its end is read.
    if (i + 1 != note.size() || note[i] < '0' || note[i] > '8')
        throw std::invalid_argument("not a note: \"" + std::string(note) + "\"");
    int octave = note[i] - '0';
    // C5 gives 12 + 0 - 9 = 3 semitones above A4, about 523.3 Hz.
    int fromA4 = (octave - 4) * 12 + semitone - 9;
    return 440.0f * std::pow(2.0f, static_cast<float>(fromA4) / 12.0f);
}

Buffer::Buffer(int sampleRate, float seconds, bool loops)
    : sampleRate(sampleRate),
      loops(loops),
      samples(static_cast<std::size_t>(std::max(0.0f, seconds) * static_cast<float>(sampleRate)), 0.0f) {}

void Buffer::Add(float atSeconds, const Tone& tone) {
    if (samples.empty()) return;
    const float rate = static_cast<float>(sampleRate);
    const float total = tone.Held + tone.Env.Release;
    const auto count = static_cast<std::size_t>(total * rate);
    const auto start = static_cast<std::ptrdiff_t>(atSeconds * rate);
    const float endHz = tone.EndHz > 0 ? tone.EndHz : tone.StartHz;
    // StartHz must be above zero for this ratio and its logarithm. A glide from 150 to 45 Hz
    // passes about 82 Hz halfway, an equal musical interval from both ends.
    const float glide = std::log(endHz / tone.StartHz);
    Noise noise;
    float noiseValue = noise.Next();
    float phase = 0.0f;

    for (std::size_t n = 0; n < count; ++n) {
        float t = static_cast<float>(n) / rate;
        // Progress stops at 1, so the pitch stays at EndHz during the release.
        float progress = tone.Held > 0 ? std::min(1.0f, t / tone.Held) : 1.0f;
        float hz = tone.StartHz * std::exp(glide * progress);
        if (tone.VibratoSemitones != 0.0f)
            hz *= std::pow(2.0f, tone.VibratoSemitones / 12.0f * std::sin(TwoPi * tone.VibratoHz * t));
        // Half a cycle per sample is the highest frequency the rate can hold. The cap also means
        // that one subtraction is enough to bring the phase back below 1.
        float dt = std::min(0.5f, hz / rate);

        float value = 0.0f;
        switch (tone.Wave) {
        // The pulse rises at phase 0 and falls at phase Duty, so the second correction uses the
        // phase measured from the falling edge. With Duty 0.25 the mean is -0.5, and removing it
        // leaves levels of 1.5 and -0.5.
        case WaveEnum::Square: {
            value = phase < tone.Duty ? 1.0f : -1.0f;
            value += PolyBlep(phase, dt);
            value -= PolyBlep(std::fmod(phase + 1.0f - tone.Duty, 1.0f), dt);
            // A narrow pulse sits off centre; remove that offset so it cannot thump.
            value -= 2.0f * tone.Duty - 1.0f;
            break;
        }
        case WaveEnum::Saw: value = 2.0f * phase - 1.0f - PolyBlep(phase, dt); break;
        case WaveEnum::Triangle:
            // Folded straight from the phase: the chip-like stepped sound is wanted here.
            value = phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
            break;
        case WaveEnum::Sine: value = std::sin(TwoPi * phase); break;
        case WaveEnum::Noise: value = noiseValue; break;
        }
        phase += dt;
        if (phase >= 1.0f) {
            phase -= 1.0f;
            if (tone.Wave == WaveEnum::Noise) noiseValue = noise.Next();
        }

        float sample = value * tone.Env.Level(t, tone.Held) * tone.Volume;
        std::ptrdiff_t at = start + static_cast<std::ptrdiff_t>(n);
        auto size = static_cast<std::ptrdiff_t>(samples.size());
        // A looping buffer wraps as often as the tone needs, even for a tone longer than the loop.
        // Positions before the start stay negative through the remainder and are dropped, not
        // wrapped.
        if (loops)
            at %= size;
        else if (at >= size)
            break;
        if (at >= 0) samples[static_cast<std::size_t>(at)] += sample;
    }
}

void Buffer::LowPass(float cutoffHz) {
    if (samples.empty()) return;
    float rc = 1.0f / (TwoPi * cutoffHz);
    float dt = 1.0f / static_cast<float>(sampleRate);
    // The share of the gap to the input that y closes per sample: about 0.125 for 1000 Hz at a
    // rate of 44100.
    float alpha = dt / (rc + dt);
    // For a loop, start the filter from the end's state so the seam stays smooth.
    float y = 0.0f;
    if (loops)
        for (float s : samples) y += alpha * (s - y);
    for (float& s : samples) {
        y += alpha * (s - y);
        s = y;
    }
}

void Buffer::RemoveOffset(float cutoffHz) {
    if (samples.empty()) return;
    float rc = 1.0f / (TwoPi * cutoffHz);
    float dt = 1.0f / static_cast<float>(sampleRate);
    float alpha = rc / (rc + dt);
    float previousIn = 0.0f;
    float out = 0.0f;
    auto step = [&](float in) {
        // A constant input adds nothing after its first sample, so its output shrinks by alpha
        // each step towards zero.
        out = alpha * (out + in - previousIn);
        previousIn = in;
        return out;
    };
    // For a loop, a first pass that writes nothing settles the filter, so the second starts from
    // the state at the loop's end.
    if (loops)
        for (float s : samples) step(s);
    for (float& s : samples) s = step(s);
}

void Buffer::Normalize(float peak) {
    float loudest = 0.0f;
    for (float s : samples) loudest = std::max(loudest, std::fabs(s));
    // Silence stays as it is; scaling it would divide by zero.
    if (loudest <= 0.0f) return;
    float scale = peak / loudest;
    for (float& s : samples) s *= scale;
}

AudioClipRef Buffer::ToClip(std::string name) const {
    return std::make_shared<const AudioClip>(std::move(name), sampleRate, 1, samples);
}

namespace {

void AddDrum(Buffer& buffer, float at, char kind, float volume) {
    switch (kind) {
    case 'k': {
        // With no sustain, the kick is silent after 0.081 seconds, before its release begins at
        // 0.09.
        Tone kick{WaveEnum::Sine, 0.5f, 150.0f, 45.0f, 0, 0, 0.09f, {0.001f, 0.08f, 0.0f, 0.03f}, volume * 1.6f};
        buffer.Add(at, kick);
        break;
    }
    case 's': {
        Tone snare{WaveEnum::Noise, 0.5f, 9000.0f, 3000.0f, 0, 0, 0.1f, {0.001f, 0.1f, 0.0f, 0.02f}, volume};
        Tone body{WaveEnum::Triangle, 0.5f, 220.0f, 150.0f, 0, 0, 0.05f, {0.001f, 0.05f, 0.0f, 0.01f}, volume * 0.6f};
        buffer.Add(at, snare);
        buffer.Add(at, body);
        break;
    }
    case 'h': {
        Tone hat{WaveEnum::Noise, 0.5f, 18000.0f, 0, 0, 0, 0.02f, {0.001f, 0.02f, 0.0f, 0.01f}, volume * 0.45f};
        buffer.Add(at, hat);
        break;
    }
    case '.':
    case ' ':
    case '|': break;
    default: throw std::invalid_argument(std::string("unknown drum \"") + kind + "\"");
    }
}

} // namespace

// Throws std::invalid_argument for a malformed note or an unknown drum character that gets played.
Buffer Render(const Song& song, int sampleRate) {
    const float length = song.StepSeconds * static_cast<float>(song.Steps);
    // A song that ends keeps a little room for its last notes to ring out.
    Buffer buffer(sampleRate, song.Loops ? length : length + 0.6f, song.Loops);

    for (const Track& track : song.Tracks) {
        struct Note {
            std::string Name;
            int Steps;
        };
        std::vector<Note> notes;
        std::string_view text = track.Notes;
        while (!text.empty()) {
            std::size_t space = text.find(' ');
            std::string_view word = text.substr(0, space);
            text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
            // Repeated spaces give empty words, and bars only help the reader; neither takes up a
            // step.
            if (word.empty() || word == "|") continue;
            std::size_t colon = word.find(':');
            if (colon == std::string_view::npos)
                throw std::invalid_argument("note without length: \"" + std::string(word) + "\"");
            notes.push_back({std::string(word.substr(0, colon)), std::stoi(std::string(word.substr(colon + 1)))});
        }
        int total = 0;
        for (const Note& n : notes) total += n.Steps;
        // Without this check, a track whose lengths add up to zero would never advance `step`, and
        // the loop below would not end.
        if (total <= 0) continue;
        for (int step = 0; step < song.Steps;) {
            for (const Note& n : notes) {
                // An 8-step phrase in a 20-step song plays two and a half times. The last note
                // keeps its full length, so it may ring past the final step.
                if (step >= song.Steps) break;
                if (n.Name != "-") {
                    Tone tone = track.Voice;
                    tone.StartHz = NoteHz(n.Name);
                    tone.EndHz = 0.0f;
                    // "C5:2" with 0.125-second steps and Gate 0.85 is held for 0.2125 seconds,
                    // then released.
                    tone.Held = song.StepSeconds * static_cast<float>(n.Steps) * track.Gate;
                    buffer.Add(song.StepSeconds * static_cast<float>(step), tone);
                }
                step += n.Steps;
            }
        }
    }

    for (const DrumTrack& drums : song.Drums) {
        std::string pattern;
        for (char c : drums.Pattern)
            if (c != ' ' && c != '|') pattern += c;
        // An empty pattern would make the remainder below divide by zero.
        if (pattern.empty()) continue;
        for (int step = 0; step < song.Steps; ++step)
            AddDrum(buffer, song.StepSeconds * static_cast<float>(step),
                    pattern[static_cast<std::size_t>(step) % pattern.size()], drums.Volume);
    }
    return buffer;
}

} // namespace Engine::Synth
