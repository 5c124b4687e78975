#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

// A sound in memory: interleaved PCM samples in -1..1 with a name. Clips are
// shared and never change once made, so a player may keep playing one that
// everybody else has let go of.
class AudioClip {
public:
    /// Throws std::invalid_argument for a rate <= 0, a channel count other than
    /// 1 or 2, or a sample count that is not a whole number of frames.
    AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples);

    const std::string& Name() const { return name; }
    int SampleRate() const { return sampleRate; }
    int Channels() const { return channels; }
    /// Number of sample frames (one sample per channel each).
    std::size_t Frames() const { return samples.size() / static_cast<std::size_t>(channels); }
    /// Length in seconds.
    float Length() const { return static_cast<float>(Frames()) / static_cast<float>(sampleRate); }
    const std::vector<float>& Samples() const { return samples; }

private:
    std::string name;
    int sampleRate;
    int channels;
    std::vector<float> samples;
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

/// Whether both clips are present and carry the same name (how the game tells
/// "the same track" apart from a new one).
bool SameClipName(const AudioClipRef& a, const AudioClipRef& b);

} // namespace Engine
