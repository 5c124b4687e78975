/*
 * Plays clips through a source created on first demand; a missing clip creates none and leaves
 * lastPlayed unchanged.
 */
#include "gameplay/SoundEmitter.h"

namespace Pups {
Engine::AudioSource& SoundEmitter::Source() {
    if (!source) source = std::make_unique<Engine::AudioSource>();
    return *source;
}

void SoundEmitter::PlayOneShot(const Engine::AudioClipRef& clip, float volume) {
    if (!clip) return;
    lastPlayed = clip;
    Source().PlayOneShot(clip, volume);
}
} // namespace Pups
