/*
 * Keeps colour keys sorted by time so that a lookup can walk them in order and blend the two
 * around it.
 */
#include "platform/picture/Gradient.h"

#include <algorithm>

namespace Engine {

Gradient::Gradient(std::vector<Key> keys) : keys(std::move(keys)) {
    // Stable, so keys sharing a time keep their given order: the first ends the left side, the
    // last starts the right.
    std::stable_sort(this->keys.begin(), this->keys.end(), [](const Key& a, const Key& b) { return a.Time < b.Time; });
}

Color Gradient::Evaluate(float t) const {
    if (keys.empty()) return Color::White();
    if (t <= keys.front().Time) return keys.front().Value;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].Time) {
            float span = keys[i].Time - keys[i - 1].Time;
            return Lerp(keys[i - 1].Value, keys[i].Value, span > 0 ? (t - keys[i - 1].Time) / span : 1);
        }
    }
    return keys.back().Value;
}

} // namespace Engine
