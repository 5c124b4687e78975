#pragma once

#include "generation/Random.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace GenerationTest {

/// A random source whose answers a test writes in advance, one queue per
/// kind of draw. Every call is recorded. An empty queue answers min for
/// Next(min, max) (so Next(0, n - 1) takes the first candidate), 0 for Next()
/// and 0.0 for NextDouble().
class ScriptedRandom final : public KorvanSystem::KS::Builder::IRandomSource {
public:
    struct Draw {
        enum Kind { Range, Plain, Unit } Type;
        int32_t Min = 0;
        int32_t Max = 0;
        bool operator==(const Draw&) const = default;
    };

    ScriptedRandom() = default;
    explicit ScriptedRandom(std::vector<int32_t> ranges) : Ranges(ranges.begin(), ranges.end()) {}

    int32_t Next(int32_t min, int32_t max) override {
        Draws.push_back({Draw::Range, min, max});
        if (max < min) { throw std::invalid_argument("empty range"); }
        if (Ranges.empty()) { return min; }
        const int32_t value = Ranges.front();
        Ranges.pop_front();
        EXPECT_TRUE(min == max ? value == min : (value >= min && value < max))
            << "scripted " << value << " outside [" << min << ", " << max << ")";
        return value;
    }
    int32_t Next() override {
        Draws.push_back({Draw::Plain});
        if (Plains.empty()) { return 0; }
        const int32_t value = Plains.front();
        Plains.pop_front();
        return value;
    }
    double NextDouble() override {
        Draws.push_back({Draw::Unit});
        if (Units.empty()) { return 0.0; }
        const double value = Units.front();
        Units.pop_front();
        return value;
    }
    /// Sources made from this one are real generators.
    std::unique_ptr<IRandomSource> NewOfSameKind(int32_t seed) const override {
        return std::make_unique<KorvanSystem::KS::Builder::Random>(seed);
    }

    std::deque<int32_t> Ranges;
    std::deque<int32_t> Plains;
    std::deque<double> Units;
    std::vector<Draw> Draws;
};

inline ScriptedRandom::Draw RangeDraw(int32_t min, int32_t max) { return {ScriptedRandom::Draw::Range, min, max}; }

inline void PrintTo(const ScriptedRandom::Draw& d, std::ostream* os) {
    *os << (d.Type == ScriptedRandom::Draw::Range ? "Next(" + std::to_string(d.Min) + ", " + std::to_string(d.Max) + ")"
            : d.Type == ScriptedRandom::Draw::Plain ? std::string("Next()")
                                                    : std::string("NextDouble()"));
}

} // namespace GenerationTest
