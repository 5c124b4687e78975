#include "Version.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

namespace Pups::Backend {
namespace {
std::vector<std::uint64_t> Numbers(std::string_view text) {
    std::vector<std::uint64_t> numbers;
    std::size_t i = 0;
    while (i < text.size()) {
        std::uint64_t value = 0;
        bool any = false;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            // Saturate instead of wrapping: a silly long part must not compare as small.
            if (value < UINT64_MAX / 10) value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
            any = true;
            ++i;
        }
        if (!any) break;
        numbers.push_back(value);
        while (i < text.size() && text[i] != '.') ++i;
        if (i < text.size()) ++i;
    }
    return numbers;
}
} // namespace

int CompareVersions(std::string_view a, std::string_view b) {
    const auto left = Numbers(a);
    const auto right = Numbers(b);
    const std::size_t count = std::max(left.size(), right.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t l = i < left.size() ? left[i] : 0;
        const std::uint64_t r = i < right.size() ? right[i] : 0;
        if (l != r) return l < r ? -1 : 1;
    }
    return 0;
}

bool IsVersionText(std::string_view text) {
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text.front()));
}
} // namespace Pups::Backend
