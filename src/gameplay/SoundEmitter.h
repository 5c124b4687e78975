#pragma once

#include <memory>

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"

namespace Pups {
/// A sound player on an object: the actor's effects, the death particles' bang.
class SoundEmitter : public Engine::Component {
public:
    /// Plays `clip` once over whatever plays; nothing for a missing clip.
    void PlayOneShot(const Engine::AudioClipRef& clip, float volume = 1.0f);
    Engine::AudioSource& Source();
    /// The clip PlayOneShot last started (what a hit or a jump sounded like).
    const Engine::AudioClipRef& LastPlayed() const { return lastPlayed; }

private:
    // Made on first use, so objects that never sound never touch the mixer.
    std::unique_ptr<Engine::AudioSource> source;
    Engine::AudioClipRef lastPlayed;
};
} // namespace Pups
