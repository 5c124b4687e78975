#include "platform/core/Random.h"

#include <random>

namespace Engine {

namespace {
std::mt19937& Engine32() {
    static std::mt19937 engine(std::random_device{}());
    return engine;
}
} // namespace

void Random::InitState(uint32_t seed) { Engine32().seed(seed); }

float Random::Value() {
    // Divides by the largest draw, so both 0 and 1 can come out.
    return static_cast<float>(static_cast<double>(Engine32()()) / static_cast<double>(std::mt19937::max()));
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(Engine32());
}

float Random::Range(float min, float max) {
    if (max <= min) return min;
    return min + (max - min) * Value();
}

} // namespace Engine
