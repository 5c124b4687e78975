#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <vector>

namespace KorvanSystem::KS {

/// A dungeon file that cannot be read: early end, undeclared or duplicate room
/// key, tile outside its room, sizes beyond the reader's bounds. (A room under
/// 11 x 11 fails with Room's std::invalid_argument instead.)
class DungeonFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Writes the dungeon file's primitives, little-endian whatever the host.
/// Buffers internally: call Flush() (or destroy the writer) to hand the bytes
/// to the stream. Throws std::runtime_error when the stream refuses bytes.
class BinaryWriter {
public:
    explicit BinaryWriter(std::ostream& stream);
    BinaryWriter(const BinaryWriter&) = delete;
    BinaryWriter& operator=(const BinaryWriter&) = delete;
    ~BinaryWriter();

    void WriteInt32(std::int32_t value);
    void WriteByte(std::uint8_t value);
    /// 1 for true, 0 for false.
    void WriteFlag(bool value);
    void Flush();

private:
    void Reserve(std::size_t bytes);

    std::ostream& stream;
    std::vector<unsigned char> buffer;
};

/// Reads the dungeon file's primitives. Reads ahead in large chunks from a
/// stream that can seek and gives back what it did not use when destroyed,
/// so the stream stays positioned right after what was read; from a stream
/// that cannot seek it reads only what it is asked for. Throws
/// DungeonFormatError on early end.
class BinaryReader {
public:
    explicit BinaryReader(std::istream& stream);
    BinaryReader(const BinaryReader&) = delete;
    BinaryReader& operator=(const BinaryReader&) = delete;
    ~BinaryReader();

    std::int32_t ReadInt32() {
        Require(4);
        return TakeInt32();
    }
    std::uint8_t ReadByte() {
        Require(1);
        return TakeByte();
    }
    /// Any non-zero byte is true.
    bool ReadFlag() { return ReadByte() != 0; }

    /// Makes the next count bytes available to the Take calls; throws the
    /// early-end error when the stream ends before them.
    void Require(std::size_t count) {
        if (static_cast<std::size_t>(end - next) < count) Fill(count);
    }
    /// Only for bytes a Require has made available.
    std::int32_t TakeInt32() noexcept {
        const std::uint32_t bits = std::uint32_t{next[0]} | std::uint32_t{next[1]} << 8 | std::uint32_t{next[2]} << 16 |
                                   std::uint32_t{next[3]} << 24;
        next += 4;
        return static_cast<std::int32_t>(bits);
    }
    std::uint8_t TakeByte() noexcept { return *next++; }
    bool TakeFlag() noexcept { return *next++ != 0; }

    /// Bytes left in the stream when the stream can tell (seekable), else none.
    std::optional<std::uint64_t> Remaining();
    /// Bytes consumed so far; used in error messages.
    std::uint64_t Offset() const noexcept { return windowStart + static_cast<std::uint64_t>(next - buffer.data()); }

private:
    void Fill(std::size_t count);
    bool Seekable();

    std::istream& stream;
    // Bytes read from the stream and not consumed yet: [next, end) of buffer.
    std::vector<unsigned char> buffer;
    const unsigned char* next = nullptr;
    const unsigned char* end = nullptr;
    // Stream bytes consumed before buffer[0].
    std::uint64_t windowStart = 0;
    // Unknown until first asked: -1; then 0 or 1.
    int seekable = -1;
};

} // namespace KorvanSystem::KS
