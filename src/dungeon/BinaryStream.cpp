#include "dungeon/BinaryStream.h"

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

BinaryReader::BinaryReader(std::istream& stream) : stream(stream) {}

void BinaryReader::ReadExactly(unsigned char* out, std::size_t count) {
    std::streambuf* buf = stream.rdbuf();
    const auto wanted = static_cast<std::streamsize>(count);
    const std::streamsize got = buf != nullptr ? buf->sgetn(reinterpret_cast<char*>(out), wanted) : 0;
    if (got > 0) offset += static_cast<std::uint64_t>(got);
    if (got != wanted) {
        stream.setstate(std::ios::eofbit | std::ios::failbit);
        throw DungeonFormatError("unexpected end of the dungeon stream at byte " + std::to_string(offset));
    }
}

std::int32_t BinaryReader::ReadInt32() {
    unsigned char bytes[4];
    ReadExactly(bytes, 4);
    const std::uint32_t bits = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
                               std::uint32_t{bytes[3]} << 24;
    return static_cast<std::int32_t>(bits);
}

std::uint8_t BinaryReader::ReadByte() {
    unsigned char byte;
    ReadExactly(&byte, 1);
    return byte;
}

bool BinaryReader::ReadFlag() { return ReadByte() != 0; }

std::optional<std::uint64_t> BinaryReader::Remaining() {
    std::streambuf* buf = stream.rdbuf();
    if (buf == nullptr) return std::nullopt;
    const auto here = buf->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here == std::streampos(-1)) return std::nullopt;
    const auto last = buf->pubseekoff(0, std::ios::end, std::ios::in);
    buf->pubseekpos(here, std::ios::in);
    if (last == std::streampos(-1) || last < here) return std::nullopt;
    return static_cast<std::uint64_t>(last - here);
}

} // namespace KorvanSystem::KS
