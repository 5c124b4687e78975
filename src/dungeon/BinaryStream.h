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

/// Reads the dungeon file's primitives. Never reads past what it is asked
/// for, so the stream stays positioned right after the dungeon. Throws
/// DungeonFormatError on early end.
class BinaryReader {
public:
    explicit BinaryReader(std::istream& stream);

    std::int32_t ReadInt32();
    std::uint8_t ReadByte();
    /// Any non-zero byte is true.
    bool ReadFlag();

    /// Bytes left in the stream when the stream can tell (seekable), else none.
    std::optional<std::uint64_t> Remaining();
    /// Bytes consumed so far; used in error messages.
    std::uint64_t Offset() const noexcept { return offset; }

private:
    void ReadExactly(unsigned char* out, std::size_t count);

    std::istream& stream;
    std::uint64_t offset = 0;
};

} // namespace KorvanSystem::KS
