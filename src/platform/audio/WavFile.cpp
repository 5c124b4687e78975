/*
 * Writes a clip as a 44-byte WAV header followed by its samples as 16-bit integers, building each
 * number from single bytes so the file is little-endian on any machine.
 */
#include "platform/audio/WavFile.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace Engine {

namespace {

void Put16(std::ofstream& out, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    out.write(b, 2);
}

void Put32(std::ofstream& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

} // namespace

bool WriteWav(const AudioClip& clip, const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        Log::Error("Cannot write " + path.string());
        return false;
    }
    const auto channels = static_cast<std::uint16_t>(clip.Channels());
    const auto rate = static_cast<std::uint32_t>(clip.SampleRate());
    const auto dataBytes = static_cast<std::uint32_t>(clip.Samples().size() * 2);
    out.write("RIFF", 4);
    // The size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk, 8 for
    // the data chunk's header, then the samples.
    Put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1); // integer PCM
    Put16(out, channels);
    Put32(out, rate);
    Put32(out, rate * channels * 2);
    Put16(out, static_cast<std::uint16_t>(channels * 2));
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, dataBytes);
    for (float s : clip.Samples()) {
        // Clamping first keeps loud samples within 16 bits: 1.5 becomes 32767.
        auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        Put16(out, static_cast<std::uint16_t>(v));
    }
    // Flushing pushes out buffered bytes, so a late failure such as a full disk shows in the check
    // below.
    out.flush();
    if (!out) {
        Log::Error("Cannot write " + path.string());
        return false;
    }
    return true;
}

} // namespace Engine
