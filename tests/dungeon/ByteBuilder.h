#pragma once

#include <cstdint>
#include <initializer_list>
#include <streambuf>
#include <string>
#include <utility>

namespace KorvanSystem::KS::Samples {

/// A stream buffer that cannot seek, so a reader cannot learn its length in
/// advance nor give back what it read too far.
class PipeBuf : public std::streambuf {
public:
    explicit PipeBuf(std::string bytes) : data(std::move(bytes)) {
        char* begin = data.data();
        setg(begin, begin, begin + data.size());
    }

private:
    std::string data;
};

/// Builds dungeon-file bytes by hand, for exact and hostile inputs.
class ByteBuilder {
public:
    ByteBuilder& Int(std::int32_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((bits >> shift) & 0xFF));
        return *this;
    }
    ByteBuilder& Byte(std::uint8_t value) {
        bytes.push_back(static_cast<char>(value));
        return *this;
    }
    ByteBuilder& Bytes(std::initializer_list<std::uint8_t> values) {
        for (std::uint8_t v : values) Byte(v);
        return *this;
    }
    /// A tile record without a door or objects.
    ByteBuilder& PlainTile(std::int32_t x, std::int32_t y, std::uint8_t kind) {
        return Byte(1).Int(x).Int(y).Byte(kind).Byte(0).Bytes({0, 0, 0, 0});
    }
    std::string Str() const { return bytes; }

private:
    std::string bytes;
};

} // namespace KorvanSystem::KS::Samples
