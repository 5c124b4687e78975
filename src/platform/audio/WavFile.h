#pragma once

#include "platform/audio/AudioClip.h"

#include <filesystem>

namespace Engine {

/// Writes the clip as a 16-bit PCM WAV file, e.g. to listen to the made
/// sounds outside the game. Returns false, logging why, when the file cannot
/// be written.
bool WriteWav(const AudioClip& clip, const std::filesystem::path& path);

} // namespace Engine
