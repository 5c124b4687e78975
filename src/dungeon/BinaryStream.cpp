#include "dungeon/BinaryStream.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>
#include <stdexcept>

namespace KorvanSystem::KS {

namespace {
constexpr std::size_t WRITE_CHUNK = 1 << 16;
}

BinaryWriter::BinaryWriter(std::ostream& stream) : stream(stream) { buffer.reserve(WRITE_CHUNK); }

BinaryWriter::~BinaryWriter() {
    try {
        Flush();
    } catch (...) {
        // A destructor cannot report it; callers that care call Flush() first.
    }
}

void BinaryWriter::Reserve(std::size_t bytes) {
    if (buffer.size() + bytes > WRITE_CHUNK) Flush();
}

void BinaryWriter::WriteInt32(std::int32_t value) {
    Reserve(4);
    const auto bits = static_cast<std::uint32_t>(value);
    buffer.push_back(static_cast<unsigned char>(bits));
    buffer.push_back(static_cast<unsigned char>(bits >> 8));
    buffer.push_back(static_cast<unsigned char>(bits >> 16));
    buffer.push_back(static_cast<unsigned char>(bits >> 24));
}

void BinaryWriter::WriteByte(std::uint8_t value) {
    Reserve(1);
    buffer.push_back(value);
}

void BinaryWriter::WriteFlag(bool value) { WriteByte(value ? 1 : 0); }

void BinaryWriter::Flush() {
    if (buffer.empty()) return;
    const auto size = static_cast<std::streamsize>(buffer.size());
    const bool ok = stream.good() && stream.rdbuf() != nullptr &&
                    stream.rdbuf()->sputn(reinterpret_cast<const char*>(buffer.data()), size) == size;
    buffer.clear();
    if (!ok) {
        stream.setstate(std::ios::badbit);
        throw std::runtime_error("cannot write the dungeon stream");
    }
}

namespace {
// Read-ahead from a seekable stream: large enough that a big dungeon costs a
// few reads, small enough to stay proportional to nothing in particular.
constexpr std::size_t READ_CHUNK = 1 << 20;
} // namespace

BinaryReader::BinaryReader(std::istream& stream) : stream(stream) {}

BinaryReader::~BinaryReader() {
    // Hand back the read-ahead, so the stream stands right after the last byte used.
    if (end != next && seekable == 1 && stream.rdbuf() != nullptr) {
        stream.rdbuf()->pubseekoff(-static_cast<std::streamoff>(end - next), std::ios::cur, std::ios::in);
    }
}

bool BinaryReader::Seekable() {
    if (seekable < 0) {
        std::streambuf* buf = stream.rdbuf();
        seekable = buf != nullptr && buf->pubseekoff(0, std::ios::cur, std::ios::in) != std::streampos(-1) ? 1 : 0;
    }
    return seekable == 1;
}

void BinaryReader::Fill(std::size_t count) {
    const auto have = static_cast<std::size_t>(end - next);
    const std::size_t used = next == nullptr ? 0 : static_cast<std::size_t>(next - buffer.data());
    if (have > 0 && used > 0) std::memmove(buffer.data(), next, have);
    windowStart += used;
    // A stream that cannot seek could not take back what a read-ahead took
    // past the dungeon: from it only what is asked for.
    const std::size_t wanted = Seekable() ? std::max(count - have, READ_CHUNK) : count - have;
    if (buffer.size() < have + wanted) buffer.resize(have + wanted);
    std::streambuf* buf = stream.rdbuf();
    const std::streamsize got =
        buf != nullptr ? buf->sgetn(reinterpret_cast<char*>(buffer.data() + have), static_cast<std::streamsize>(wanted))
                       : 0;
    next = buffer.data();
    end = next + have + static_cast<std::size_t>(std::max<std::streamsize>(got, 0));
    if (static_cast<std::size_t>(end - next) < count) {
        // Everything there was is consumed, as a byte-wise read would have.
        windowStart += static_cast<std::size_t>(end - next);
        next = end = buffer.data();
        stream.setstate(std::ios::eofbit | std::ios::failbit);
        throw DungeonFormatError("unexpected end of the dungeon stream at byte " + std::to_string(windowStart));
    }
}

std::optional<std::uint64_t> BinaryReader::Remaining() {
    std::streambuf* buf = stream.rdbuf();
    if (buf == nullptr || !Seekable()) return std::nullopt;
    const auto here = buf->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here == std::streampos(-1)) return std::nullopt;
    const auto last = buf->pubseekoff(0, std::ios::end, std::ios::in);
    buf->pubseekpos(here, std::ios::in);
    if (last == std::streampos(-1) || last < here) return std::nullopt;
    return static_cast<std::uint64_t>(last - here) + static_cast<std::uint64_t>(end - next);
}

} // namespace KorvanSystem::KS
