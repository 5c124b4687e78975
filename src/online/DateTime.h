#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Pups {
// A UTC instant in 100-nanosecond ticks since 0001-01-01T00:00:00, so the
// "earliest representable time" of a new record and the session numbers
// have the same range the backend expects.
struct DateTime {
    std::int64_t Ticks = 0;

    static constexpr std::int64_t TICKS_PER_SECOND = 10'000'000;
    // Ticks of 1970-01-01T00:00:00.
    static constexpr std::int64_t UNIX_EPOCH_TICKS = 621'355'968'000'000'000;

    static DateTime Now();
    static DateTime FromSystem(std::chrono::system_clock::time_point time);
    static DateTime FromUtc(int year, int month, int day, int hour, int minute, int second, std::int64_t ticks = 0);

    auto operator<=>(const DateTime&) const = default;
};

// "yyyy-MM-ddTHH:mm:ss[.fffffff]Z": up to seven fraction digits, trailing zeros dropped.
std::string FormatIsoTime(DateTime time);
// Accepts the form above, with or without the Z; nullopt for anything else.
std::optional<DateTime> ParseIsoTime(std::string_view text);

// "yyyy-MM-dd HH:mm:ss" (24-hour clock, UTC, no zone).
std::string FormatPlainTime(DateTime time);
std::optional<DateTime> ParsePlainTime(std::string_view text);
} // namespace Pups
