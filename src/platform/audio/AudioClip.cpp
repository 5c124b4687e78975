/*
 * Checks and stores one block of PCM samples, and compares clips by name, so two separate clips
 * can count as the same one.
 */
#include "platform/audio/AudioClip.h"

#include <stdexcept>

namespace Engine {

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
    : name(std::move(name)), sampleRate(sampleRate), channels(channels), samples(std::move(samples)) {
    // The parameter has been moved from by now, so the messages read the member.
    if (sampleRate <= 0) throw std::invalid_argument("audio clip \"" + this->name + "\": sample rate must be positive");
    if (channels != 1 && channels != 2)
        throw std::invalid_argument("audio clip \"" + this->name + "\": only mono and stereo are supported");
    // Relies on the channel check above, which rules out a division by zero.
    if (this->samples.size() % static_cast<std::size_t>(channels) != 0)
        throw std::invalid_argument("audio clip \"" + this->name + "\": samples do not fill whole frames");
}

bool SameClipName(const AudioClipRef& a, const AudioClipRef& b) { return a && b && a->Name() == b->Name(); }

} // namespace Engine
