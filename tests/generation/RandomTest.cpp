/*
 * Checks the seeded random source on two levels: the free mapping functions with chosen raw
 * values, and the Random class through the sequences it yields. The sequence tests run two
 * generators from one seed side by side; they agree only while both have consumed equally many
 * values, so the number and order of calls matter there.
 */
#include "generation/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace {

using KorvanSystem::KS::Builder::MapToNonNegative;
using KorvanSystem::KS::Builder::MapToRange;
using KorvanSystem::KS::Builder::MapToUnit;
using KorvanSystem::KS::Builder::Random;

TEST(Random, MatchesThePcg32ReferenceOutput) {
    // The published demo output of PCG32 seeded with state 42, stream 54.
    Random random(42u, 54u);
    for (const uint32_t expected : {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu}) {
        EXPECT_EQ(random.NextBits(), expected);
    }
}

TEST(Random, MapsRawValuesOntoRanges) {
    struct Case {
        uint32_t Bits;
        int32_t Min, Max, Expected;
    };
    // The result follows the position of the raw value in the 32-bit range: for [0, 2) the upper
    // half gives 1 and the lower half 0. Taking a remainder would fail here, since 0x80000000 % 2
    // is 0.
    const Case cases[] = {
        {0u, 5, 10, 5},
        {0xFFFFFFFFu, 5, 10, 9}, // never the upper bound
        {0x80000000u, 0, 2, 1},
        {0x7FFFFFFFu, 0, 2, 0},
        {0xFFFFFFFFu, 7, 7, 7},          // an empty range gives min
        {0u, INT_MIN, INT_MAX, INT_MIN}, // the widest range does not overflow
        {0xFFFFFFFFu, INT_MIN, INT_MAX, INT_MAX - 1},
        {0xFFFFFFFFu, -3, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MapToRange(c.Bits, c.Min, c.Max), c.Expected) << c.Bits << " in [" << c.Min << ", " << c.Max << ")";
    }
    EXPECT_THROW(MapToRange(0u, 3, 2), std::invalid_argument);
    EXPECT_EQ(MapToNonNegative(0xFFFFFFFFu), INT_MAX);
    EXPECT_EQ(MapToUnit(0u), 0.0);
    EXPECT_LT(MapToUnit(0xFFFFFFFFu), 1.0);
}

TEST(Random, EveryCallConsumesExactlyOneValue) {
    Random a(99);
    Random b(99);
    // The answer can only be 0, yet a value must still be consumed, so that the width of a range
    // never shifts the later draws.
    a.Next(0, 0);
    b.NextBits();
    EXPECT_EQ(a.NextBits(), b.NextBits());
    a.Next();
    a.NextDouble();
    b.NextBits();
    b.NextBits();
    EXPECT_EQ(a.NextBits(), b.NextBits());
    // A refused range consumes nothing.
    EXPECT_THROW(a.Next(5, 4), std::invalid_argument);
    EXPECT_EQ(a.NextBits(), b.NextBits());
}

TEST(Random, DrawsStayInsideTheirRangesAndCoverThem) {
    Random random(2024);
    std::set<int32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const int32_t v = random.Next(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        seen.insert(v);
        ASSERT_GE(random.Next(), 0);
        const double d = random.NextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
    EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2}));
}

TEST(Random, SameSeedSameSequenceAndFreshSourcesOfTheSameKind) {
    Random a(-12345);
    Random b(-12345);
    Random c(-12346);
    bool differs = false;
    for (int i = 0; i < 16; ++i) {
        const int32_t va = a.Next();
        EXPECT_EQ(va, b.Next());
        // Once a difference is found the short circuit stops drawing from c, which nothing else
        // reads.
        differs = differs || va != c.Next();
    }
    EXPECT_TRUE(differs);
    // By now a has made 16 draws; the new source must depend on the seed 7 alone and not on that
    // state.
    auto fresh = a.NewOfSameKind(7);
    Random seven(7);
    EXPECT_EQ(fresh->Next(), seven.Next());
}

} // namespace
