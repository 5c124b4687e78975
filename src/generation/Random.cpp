#include "generation/Random.h"

#include <stdexcept>

namespace KorvanSystem::KS::Builder {

namespace {
constexpr uint64_t PCG_MULTIPLIER = 6364136223846793005ULL;
// Any odd stream selector works; a fixed one keeps seeds portable between builds.
constexpr uint64_t PCG_STREAM = 0x5851F42D4C957F2DULL;
} // namespace

int32_t MapToRange(uint32_t bits, int32_t min, int32_t max) {
    if (max < min) { throw std::invalid_argument("Random range is empty: max is below min"); }
    if (max == min) { return min; }
    // Multiply-shift keeps one raw value per draw (no rejection loop), so a
    // scripted test can always predict how many values a draw consumes.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
    const uint64_t offset = (static_cast<uint64_t>(bits) * span) >> 32;
    return static_cast<int32_t>(static_cast<int64_t>(min) + static_cast<int64_t>(offset));
}

int32_t MapToNonNegative(uint32_t bits) { return static_cast<int32_t>(bits >> 1); }

double MapToUnit(uint32_t bits) { return static_cast<double>(bits) * (1.0 / 4294967296.0); }

Random::Random(int32_t seed) : Random(static_cast<uint64_t>(static_cast<uint32_t>(seed)), PCG_STREAM) {}

Random::Random(uint64_t initState, uint64_t initSequence) {
    increment = (initSequence << 1u) | 1u;
    state = 0;
    NextBits();
    state += initState;
    NextBits();
}

uint32_t Random::NextBits() {
    const uint64_t old = state;
    state = old * PCG_MULTIPLIER + increment;
    const auto xorShifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<uint32_t>(old >> 59u);
    return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
}

int32_t Random::Next(int32_t min, int32_t max) {
    if (max < min) { throw std::invalid_argument("Random range is empty: max is below min"); }
    return MapToRange(NextBits(), min, max);
}

int32_t Random::Next() { return MapToNonNegative(NextBits()); }

double Random::NextDouble() { return MapToUnit(NextBits()); }

std::unique_ptr<IRandomSource> Random::NewOfSameKind(int32_t seed) const { return std::make_unique<Random>(seed); }

} // namespace KorvanSystem::KS::Builder
