#include "platform/picture/Gradient.h"

#include <algorithm>

namespace Engine {

Gradient::Gradient(std::vector<Key> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.Time < b.Time; });
}

Color Gradient::Evaluate(float t) const {
    if (keys_.empty()) return Color::White();
    if (t <= keys_.front().Time) return keys_.front().Value;
    for (size_t i = 1; i < keys_.size(); ++i) {
        if (t <= keys_[i].Time) {
            float span = keys_[i].Time - keys_[i - 1].Time;
            return Lerp(keys_[i - 1].Value, keys_[i].Value, span > 0 ? (t - keys_[i - 1].Time) / span : 1);
        }
    }
    return keys_.back().Value;
}

} // namespace Engine
