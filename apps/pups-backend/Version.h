#pragma once

#include <string_view>

namespace Pups::Backend {
// Compares dotted version texts number by number, so "1.10" is above "1.9".
// Missing parts count as 0 ("1.2" equals "1.2.0"); anything after the
// leading digits of a part ("0.3-dev", "2rc1") is ignored.
// Returns <0, 0 or >0 like strcmp.
int CompareVersions(std::string_view a, std::string_view b);

// True when the text starts with a digit, so it can be compared at all.
bool IsVersionText(std::string_view text);
} // namespace Pups::Backend
