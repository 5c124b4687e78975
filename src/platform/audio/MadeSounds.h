#pragma once

#include "platform/audio/AudioClip.h"

#include <string_view>
#include <vector>

namespace Engine {

// The game's sounds, made in code so the game ships no audio files.
// Effects: "jump", "grip", "hit", "slash", "pickup", "explosion",
// "footsteps" (two steps, played again and again while walking), "ui_click",
// "locked", "unlocked", "death". Music loops: "music_dungeon" (the runs),
// "music_home" (menus); "music_gameover" and "music_victory" (the end of a
// run) play once.
class MadeSounds {
public:
    static const std::vector<std::string_view>& Names();

    /// The clip with this name, made on first use and shared afterwards;
    /// null (and an error logged) for an unknown name.
    static AudioClipRef Get(std::string_view name);

    /// Makes every clip now (the music takes tens of milliseconds), e.g. on a
    /// worker thread behind a loading screen, so no first play waits.
    static void PreloadAll();

    /// A fresh clip at any rate; null for an unknown name.
    static AudioClipRef Make(std::string_view name, int sampleRate = 44100);
};

} // namespace Engine
