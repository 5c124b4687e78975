#pragma once

#include <vector>

#include "platform/art/Color.h"

namespace Engine {

/// Colours along 0..1, blended linearly between keys (health bars, backgrounds).
class Gradient {
public:
    struct Key {
        float Time = 0;
        Color Value;
    };

    Gradient() = default;
    Gradient(std::vector<Key> keys);
    Gradient(const Color& from, const Color& to) : Gradient(std::vector<Key>{{0, from}, {1, to}}) {}

    /// White with no keys; the nearest key's colour outside them.
    Color Evaluate(float t) const;
    const std::vector<Key>& Keys() const { return keys; }

private:
    std::vector<Key> keys;
};

} // namespace Engine
