#pragma once

#include <cstdint>
#include <memory>

namespace KorvanSystem::KS::Builder {

/// The random source of generation. Every call consumes exactly one value, so
/// the order and number of draws decide the dungeon; tests script it.
class IRandomSource {
public:
    virtual ~IRandomSource() = default;

    /// An integer in [min, max); min when min == max. Throws std::invalid_argument when max < min.
    virtual int32_t Next(int32_t min, int32_t max) = 0;
    /// A non-negative 32-bit integer.
    virtual int32_t Next() = 0;
    /// A double in [0, 1).
    virtual double NextDouble() = 0;
    /// A fresh source of the same kind, seeded with seed (retry attempts, apple colours).
    virtual std::unique_ptr<IRandomSource> NewOfSameKind(int32_t seed) const = 0;
};

/// Range mappings shared by every source that produces raw 32-bit values, written
/// out here so results do not depend on a standard library's distributions.
int32_t MapToRange(uint32_t bits, int32_t min, int32_t max);
int32_t MapToNonNegative(uint32_t bits);
double MapToUnit(uint32_t bits);

/// PCG32 (XSH-RR output, 64-bit state): small, portable and well studied.
class Random final : public IRandomSource {
public:
    explicit Random(int32_t seed);
    /// The reference seeding of PCG32: initial state and stream selector.
    Random(uint64_t initState, uint64_t initSequence);

    int32_t Next(int32_t min, int32_t max) override;
    int32_t Next() override;
    double NextDouble() override;
    std::unique_ptr<IRandomSource> NewOfSameKind(int32_t seed) const override;

    /// The raw generator output; each call advances the state once.
    uint32_t NextBits();

private:
    uint64_t state = 0;
    uint64_t increment = 0;
};

} // namespace KorvanSystem::KS::Builder
