/*
 * Builds sound effects and music from code. A recipe either layers tones in a buffer or renders a
 * song of tracks and drums, then goes through Finish, which filters, levels and names the clip.
 * The Recipes table ties names to these functions, and Names, Make and Get all work from it. Get
 * makes a clip on first request and caches it, while Make renders a fresh one at each call.
 */
#include "platform/audio/MadeSounds.h"

#include "platform/audio/Synth.h"
#include "platform/core/Log.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace Engine {

namespace {

using namespace Synth;

Envelope Env(float attack, float decay, float sustain, float release) {
    return Envelope{attack, decay, sustain, release};
}

Tone Make(WaveEnum wave, float startHz, float endHz, float held, Envelope env, float volume, float duty = 0.5f) {
    Tone t;
    t.Wave = wave;
    t.Duty = duty;
    t.StartHz = startHz;
    t.EndHz = endHz;
    t.Held = held;
    t.Env = env;
    t.Volume = volume;
    return t;
}

AudioClipRef Finish(Buffer& b, const char* name, float peak, float cutoff = 9000.0f) {
    // Levelling comes last, since filtering or shifting the samples afterwards would change the
    // peak.
    b.LowPass(cutoff);
    b.RemoveOffset();
    b.Normalize(peak);
    return b.ToClip(name);
}

// The triangle starts and ends an octave below the square, 130 to 320 under 260 to 640. In the
// effects, held time plus release stays under the buffer length, here 0.13 + 0.07 = 0.20 of 0.22;
// lengthen them together.
AudioClipRef Jump(int rate) {
    Buffer b(rate, 0.22f);
    b.Add(0.0f, Make(WaveEnum::Square, 260.0f, 640.0f, 0.13f, Env(0.002f, 0.08f, 0.35f, 0.07f), 0.5f, 0.25f));
    b.Add(0.0f, Make(WaveEnum::Triangle, 130.0f, 320.0f, 0.1f, Env(0.002f, 0.06f, 0.2f, 0.05f), 0.3f));
    return Finish(b, "jump", 0.7f);
}

// The noise is over first, at 0.03 + 0.02 = 0.05 against 0.06 + 0.03 = 0.09 for the square, which
// leaves the low tone as the tail.
AudioClipRef Grip(int rate) {
    Buffer b(rate, 0.12f);
    b.Add(0.0f, Make(WaveEnum::Noise, 5000.0f, 1500.0f, 0.03f, Env(0.001f, 0.03f, 0.0f, 0.02f), 0.5f));
    b.Add(0.0f, Make(WaveEnum::Square, 150.0f, 90.0f, 0.06f, Env(0.001f, 0.05f, 0.1f, 0.03f), 0.35f, 0.5f));
    return Finish(b, "grip", 0.6f, 5000.0f);
}

// The square falls two octaves, 440 to 110, and outlasts the noise, which has no sustain and gives
// the blow its front edge.
AudioClipRef Hit(int rate) {
    Buffer b(rate, 0.25f);
    b.Add(0.0f, Make(WaveEnum::Square, 440.0f, 110.0f, 0.16f, Env(0.001f, 0.1f, 0.3f, 0.06f), 0.5f, 0.5f));
    b.Add(0.0f, Make(WaveEnum::Noise, 4000.0f, 800.0f, 0.08f, Env(0.001f, 0.07f, 0.0f, 0.03f), 0.45f));
    return Finish(b, "hit", 0.8f, 7000.0f);
}

AudioClipRef Slash(int rate) {
    Buffer b(rate, 0.3f);
    // The swish: noise whose grain falls from hiss to rumble, swelling in and out.
    b.Add(0.0f, Make(WaveEnum::Noise, 16000.0f, 2500.0f, 0.18f, Env(0.04f, 0.1f, 0.4f, 0.08f), 0.5f));
    b.Add(0.02f, Make(WaveEnum::Triangle, 1200.0f, 380.0f, 0.12f, Env(0.01f, 0.08f, 0.2f, 0.06f), 0.25f));
    b.Add(0.1f, Make(WaveEnum::Square, 220.0f, 90.0f, 0.08f, Env(0.001f, 0.06f, 0.1f, 0.04f), 0.3f, 0.5f));
    return Finish(b, "slash", 0.8f, 8000.0f);
}

AudioClipRef Pickup(int rate) {
    Buffer b(rate, 0.3f);
    // E6 then B6, a fifth up. The first note ends at 0.055 + 0.01 = 0.065, just after the second
    // starts at 0.06, so no gap opens between them.
    b.Add(0.0f, Make(WaveEnum::Square, NoteHz("E6"), 0, 0.055f, Env(0.001f, 0.02f, 0.8f, 0.01f), 0.4f, 0.25f));
    b.Add(0.06f, Make(WaveEnum::Square, NoteHz("B6"), 0, 0.12f, Env(0.001f, 0.05f, 0.6f, 0.1f), 0.4f, 0.25f));
    return Finish(b, "pickup", 0.6f);
}

AudioClipRef Explosion(int rate) {
    Buffer b(rate, 1.1f);
    // The longest layer, ending at 0.6 + 0.4 = 1.0 of the 1.1 buffer; a change to its times sets
    // how long the buffer must be.
    b.Add(0.0f, Make(WaveEnum::Noise, 6000.0f, 300.0f, 0.6f, Env(0.002f, 0.35f, 0.35f, 0.4f), 0.6f));
    b.Add(0.0f, Make(WaveEnum::Sine, 110.0f, 32.0f, 0.5f, Env(0.002f, 0.3f, 0.4f, 0.3f), 0.7f));
    b.Add(0.0f, Make(WaveEnum::Square, 90.0f, 40.0f, 0.2f, Env(0.001f, 0.15f, 0.1f, 0.1f), 0.2f, 0.5f));
    return Finish(b, "explosion", 0.9f, 3500.0f);
}

AudioClipRef Footsteps(int rate) {
    Buffer b(rate, 0.42f, true);
    // The second step falls at half of the 0.42 length, so when the clip loops, the gap across the
    // seam is 0.21 as well. Change the two numbers together or the walk limps.
    for (float at : {0.0f, 0.21f}) {
        b.Add(at, Make(WaveEnum::Noise, 2200.0f, 900.0f, 0.02f, Env(0.001f, 0.03f, 0.0f, 0.03f), 0.4f));
        b.Add(at, Make(WaveEnum::Sine, 120.0f, 60.0f, 0.04f, Env(0.001f, 0.04f, 0.0f, 0.02f), 0.5f));
    }
    return Finish(b, "footsteps", 0.45f, 3000.0f);
}

AudioClipRef UiClick(int rate) {
    Buffer b(rate, 0.06f);
    b.Add(0.0f, Make(WaveEnum::Square, 1500.0f, 1000.0f, 0.02f, Env(0.0005f, 0.015f, 0.2f, 0.015f), 0.4f, 0.5f));
    return Finish(b, "ui_click", 0.5f);
}

AudioClipRef Locked(int rate) {
    Buffer b(rate, 0.4f);
    // G3 down to D3, kept apart: the first note is over at 0.08 + 0.03 = 0.11 and the second
    // starts at 0.13.
    b.Add(0.0f, Make(WaveEnum::Square, NoteHz("G3"), 0, 0.08f, Env(0.002f, 0.03f, 0.7f, 0.03f), 0.4f, 0.5f));
    b.Add(0.13f, Make(WaveEnum::Square, NoteHz("D3"), 0, 0.16f, Env(0.002f, 0.05f, 0.6f, 0.08f), 0.4f, 0.5f));
    b.Add(0.0f, Make(WaveEnum::Noise, 3000.0f, 0, 0.01f, Env(0.0005f, 0.01f, 0.0f, 0.01f), 0.3f));
    return Finish(b, "locked", 0.6f, 4000.0f);
}

AudioClipRef Unlocked(int rate) {
    Buffer b(rate, 0.7f);
    const char* notes[] = {"C5", "E5", "G5", "C6"};
    for (int i = 0; i < 4; ++i) {
        // The notes start 0.07 apart and ring into each other; the last is held longer so the run
        // comes to rest, ending at 0.21 + 0.25 + 0.12 = 0.58 of 0.7.
        float held = i == 3 ? 0.25f : 0.06f;
        float at = 0.07f * static_cast<float>(i);
        b.Add(at, Make(WaveEnum::Square, NoteHz(notes[i]), 0, held, Env(0.002f, 0.04f, 0.6f, 0.12f), 0.35f, 0.25f));
        b.Add(at, Make(WaveEnum::Triangle, NoteHz(notes[i]) / 2.0f, 0, held, Env(0.002f, 0.04f, 0.7f, 0.12f), 0.3f));
    }
    return Finish(b, "unlocked", 0.7f);
}

AudioClipRef Death(int rate) {
    Buffer b(rate, 1.3f);
    // Falls three octaves, 560 to 70 being a factor of 8, with the triangle at half that pitch.
    // The vibrato is set afterwards because Make has no parameter for it.
    Tone fall = Make(WaveEnum::Square, 560.0f, 70.0f, 0.95f, Env(0.002f, 0.2f, 0.7f, 0.25f), 0.4f, 0.5f);
    fall.VibratoHz = 7.0f;
    fall.VibratoSemitones = 0.6f;
    b.Add(0.0f, fall);
    b.Add(0.0f, Make(WaveEnum::Triangle, 280.0f, 35.0f, 0.95f, Env(0.002f, 0.2f, 0.7f, 0.25f), 0.35f));
    return Finish(b, "death", 0.75f, 6000.0f);
}

// The tunes of all four songs use this voice, so a change here is heard in each. Its vibrato of
// 0.08 semitones is far below the 0.6 in Death, so the notes stay in tune.
Tone Lead(float volume, float duty) {
    Tone t = Make(WaveEnum::Square, 440.0f, 0, 0.1f, Env(0.004f, 0.08f, 0.55f, 0.06f), volume, duty);
    t.VibratoHz = 5.5f;
    t.VibratoSemitones = 0.08f;
    return t;
}

Tone Bass(float volume) { return Make(WaveEnum::Triangle, 110.0f, 0, 0.1f, Env(0.003f, 0.05f, 0.8f, 0.04f), volume); }

AudioClipRef MusicDungeon(int rate) {
    // A minor, 112 beats a minute: Am Am F F G G Em E, the last bar leading back to the top.
    Song song;
    // A step is a quarter of a beat, 60 / 112 / 4 = 0.134 s, so 128 steps make 8 bars of 16 and
    // last about 17.1 s. In the tracks of every song here the lengths between two bar lines add up
    // to 16; keep that when editing, or a track slips against the others.
    song.StepSeconds = 60.0f / 112.0f / 4.0f;
    song.Steps = 128;
    song.Tracks.push_back({"A4:4 C5:2 E5:2 D5:4 C5:4 | B4:2 C5:2 A4:8 -:4 | "
                           "F4:4 A4:2 C5:2 B4:4 A4:4 | G4:2 A4:2 F4:8 -:4 | "
                           "G4:4 B4:2 D5:2 C5:4 B4:4 | A4:2 B4:2 G4:8 -:4 | "
                           "E4:4 G4:2 B4:2 A4:4 G#4:4 | B4:4 G#4:4 E4:4 -:4",
                           Lead(0.22f, 0.25f)});
    song.Tracks.push_back({"A2:2 A3:2 A2:2 A3:2 A2:2 A3:2 A2:2 A3:2 | A2:2 A3:2 A2:2 A3:2 A2:2 A3:2 G2:2 G3:2 | "
                           "F2:2 F3:2 F2:2 F3:2 F2:2 F3:2 F2:2 F3:2 | F2:2 F3:2 F2:2 F3:2 F2:2 F3:2 E2:2 E3:2 | "
                           "G2:2 G3:2 G2:2 G3:2 G2:2 G3:2 G2:2 G3:2 | G2:2 G3:2 G2:2 G3:2 G2:2 G3:2 F#2:2 F#3:2 | "
                           "E2:2 E3:2 E2:2 E3:2 E2:2 E3:2 E2:2 E3:2 | E2:2 E3:2 E2:2 E3:2 G#2:2 G#3:2 B2:2 B3:2",
                           Bass(0.35f), 0.7f});
    // A soft echo of the chord tones, one octave up, off the beat.
    song.Tracks.push_back({"-:2 E5:2 -:2 A5:2 -:2 E5:2 -:2 C5:2 | -:2 E5:2 -:2 A5:2 -:2 E5:2 -:2 C5:2 | "
                           "-:2 C5:2 -:2 F5:2 -:2 C5:2 -:2 A4:2 | -:2 C5:2 -:2 F5:2 -:2 C5:2 -:2 A4:2 | "
                           "-:2 D5:2 -:2 G5:2 -:2 D5:2 -:2 B4:2 | -:2 D5:2 -:2 G5:2 -:2 D5:2 -:2 B4:2 | "
                           "-:2 B4:2 -:2 E5:2 -:2 B4:2 -:2 G4:2 | -:2 B4:2 -:2 E5:2 -:2 G#4:2 -:2 B4:2",
                           Make(WaveEnum::Square, 440.0f, 0, 0.1f, Env(0.002f, 0.05f, 0.2f, 0.05f), 0.07f, 0.125f),
                           0.5f});
    // One bar, 16 characters for 16 steps, in a song of eight bars.
    song.Drums.push_back({"k.h.s.h.k.h.s.hh", 0.3f});
    Buffer b = Render(song, rate);
    return Finish(b, "music_dungeon", 0.7f, 10000.0f);
}

AudioClipRef MusicHome(int rate) {
    // C major, 128 beats a minute: C G Am F twice, the second time with a new tune.
    Song song;
    // 60 / 128 / 4 = 0.117 s a step, so the 128 steps last 15 s.
    song.StepSeconds = 60.0f / 128.0f / 4.0f;
    song.Steps = 128;
    song.Tracks.push_back({"E5:2 G5:2 C6:4 G5:2 E5:2 G5:4 | D5:2 G5:2 B5:4 A5:2 G5:2 D5:4 | "
                           "C5:2 E5:2 A5:4 G5:2 E5:2 C5:4 | F5:2 A5:2 C6:4 B5:2 A5:2 G5:4 | "
                           "G5:4 E5:2 C5:2 E5:4 G5:4 | B5:4 G5:2 D5:2 G5:4 B5:4 | "
                           "A5:4 E5:2 C5:2 F5:4 E5:2 D5:2 | F5:4 E5:4 D5:4 B4:4",
                           Lead(0.2f, 0.5f)});
    // Four bars, 64 steps, half of the song: the chords go round twice under a tune that is
    // written out in full.
    song.Tracks.push_back({"C3:4 C4:2 C3:2 G2:4 C3:4 | G2:4 G3:2 G2:2 D3:4 G2:4 | "
                           "A2:4 A3:2 A2:2 E3:4 A2:4 | F2:4 F3:2 F2:2 C3:4 G2:4",
                           Bass(0.35f), 0.8f});
    song.Drums.push_back({"k...s...k.k.s...", 0.28f});
    // A row of its own because step 10, counted from 0, has both a k and an h, and a string holds
    // one mark per step.
    song.Drums.push_back({"..h...h...h...hh", 0.22f});
    Buffer b = Render(song, rate);
    return Finish(b, "music_home", 0.7f, 10000.0f);
}

AudioClipRef MusicGameOver(int rate) {
    // C minor, slow and falling; played once.
    Song song;
    // 0.179 s a step, so 48 steps are three bars in about 8.6 s; the last bar is one held note in
    // both tracks.
    song.StepSeconds = 60.0f / 84.0f / 4.0f;
    song.Steps = 48;
    song.Loops = false;
    song.Tracks.push_back({"G4:4 F4:4 Eb4:4 D4:4 | C4:6 D4:2 Eb4:4 B3:4 | C4:16", Lead(0.25f, 0.5f), 0.9f});
    song.Tracks.push_back({"C3:8 Ab2:8 | F2:8 G2:8 | C2:16", Bass(0.4f), 0.95f});
    Buffer b = Render(song, rate);
    return Finish(b, "music_gameover", 0.7f, 8000.0f);
}

AudioClipRef MusicVictory(int rate) {
    // C major fanfare, bright and rising, ending on a held chord; played once.
    Song song;
    song.StepSeconds = 60.0f / 132.0f / 4.0f;
    // Three bars at 0.114 s a step, about 5.5 s; a longer tune needs this raised by 16 for each
    // bar.
    song.Steps = 48;
    song.Loops = false;
    song.Tracks.push_back(
        {"C5:2 E5:2 G5:2 C6:2 -:2 G5:2 C6:4 | A5:2 B5:2 C6:2 D6:2 -:2 B5:2 D6:4 | E6:16", Lead(0.25f, 0.5f), 0.9f});
    song.Tracks.push_back({"C3:8 F2:8 | G2:8 G2:8 | C3:16", Bass(0.4f), 0.95f});
    song.Drums.push_back({"k...s...k.k.s...", 0.25f});
    Buffer b = Render(song, rate);
    return Finish(b, "music_victory", 0.7f, 8000.0f);
}

using Recipe = AudioClipRef (*)(int);

// A new sound needs a row here before the methods below can find it. Keep the key equal to the
// name its recipe gives to Finish, as in all these rows: lookups go by the key, SameClipName by
// the clip's own name. Row order is also the order of Names.
const std::vector<std::pair<std::string_view, Recipe>>& Recipes() {
    static const std::vector<std::pair<std::string_view, Recipe>> recipes = {
        {"jump", Jump},
        {"grip", Grip},
        {"hit", Hit},
        {"slash", Slash},
        {"pickup", Pickup},
        {"explosion", Explosion},
        {"footsteps", Footsteps},
        {"ui_click", UiClick},
        {"locked", Locked},
        {"unlocked", Unlocked},
        {"death", Death},
        {"music_dungeon", MusicDungeon},
        {"music_home", MusicHome},
        {"music_gameover", MusicGameOver},
        {"music_victory", MusicVictory},
    };
    return recipes;
}

} // namespace

const std::vector<std::string_view>& MadeSounds::Names() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> list;
        for (const auto& [name, recipe] : Recipes()) list.push_back(name);
        return list;
    }();
    return names;
}

void MadeSounds::PreloadAll() {
    // The returned clips can be dropped, since the cache keeps its own reference.
    for (std::string_view name : Names()) Get(name);
}

AudioClipRef MadeSounds::Make(std::string_view name, int sampleRate) {
    for (const auto& [known, recipe] : Recipes())
        if (known == name) return recipe(sampleRate);
    return nullptr;
}

AudioClipRef MadeSounds::Get(std::string_view name) {
    static std::mutex mutex;
    // std::less<> lets find take the string_view without building a std::string. Nothing is
    // removed, so a cached clip stays until the program ends.
    static std::map<std::string, AudioClipRef, std::less<>> cache;
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(name); it != cache.end()) return it->second;
    }
    // Made outside the lock, so a clip that is quick to make never waits for
    // the music being made on another thread; the first one stored wins.
    AudioClipRef clip = Make(name);
    if (!clip) {
        // Failures are not cached, so each request for an unknown name logs again.
        Log::Error("No made sound named \"" + std::string(name) + "\"");
        return nullptr;
    }
    std::lock_guard lock(mutex);
    // emplace keeps an entry that is already there, so two threads that made the same clip get the
    // same pointer. AudioSource::SetClip depends on that to see the clip as unchanged.
    return cache.emplace(std::string(name), clip).first->second;
}

} // namespace Engine
