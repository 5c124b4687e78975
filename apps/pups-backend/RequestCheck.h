#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace Pups::Backend {
// The game's records nest three levels at most (a roster link's "info"); the
// bound only has to keep hostile bodies from exhausting the stack and memory.
constexpr int MAX_NESTING = 64;

// Checks a request body before the store sees it: nesting within
// MAX_NESTING (the "roster" text included) and every integer member of the
// records within its 32-bit range. Returns why the body is refused, or
// nothing. A body that is not JSON at all passes: the store keeps it as a
// dead letter.
std::optional<std::string> CheckBody(const std::string& body);

// Whether a JSON text nests no deeper than MAX_NESTING (a text that is not
// JSON counts as within).
bool NestingWithin(const std::string& text);

// A stored record for display; one nested too deep (written before bodies
// were checked) becomes a note instead of a stack overflow.
nlohmann::json ReadStoredRecord(const std::string& text);
} // namespace Pups::Backend
