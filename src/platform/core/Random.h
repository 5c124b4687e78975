#pragma once

#include <cstdint>

namespace Engine {

/// The gameplay random source (outside dungeon generation): one process-wide
/// stream, seedable for replays and tests. Main thread only.
class Random {
public:
    static void InitState(uint32_t seed);
    /// A float in [0, 1], both ends included.
    static float Value();
    /// An integer in [min, max); min when max <= min.
    static int Range(int min, int max);
    /// A float in [min, max], both ends included.
    static float Range(float min, float max);
};

} // namespace Engine
