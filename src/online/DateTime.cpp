/*
 * Converts between ticks counted from year 1, calendar fields and two text forms. Formatting goes
 * through Split, which shifts the ticks to the Unix epoch so that std::chrono can find the date.
 * Parsing goes through ParseCommon, which checks the 19 characters both forms share and leaves the
 * rest of the text to its caller. Unreadable text gives nullopt.
 */
#include "online/DateTime.h"

#include <cstdio>

namespace Pups {
namespace {
using TickDuration = std::chrono::duration<std::int64_t, std::ratio<1, DateTime::TICKS_PER_SECOND>>;

struct Parts {
    int Year, Month, Day, Hour, Minute, Second;
    std::int64_t Fraction;
};

Parts Split(DateTime time) {
    const TickDuration sinceUnix(time.Ticks - DateTime::UNIX_EPOCH_TICKS);
    // Rounding down, not towards zero, keeps the time of day non-negative before 1970: one tick
    // before the epoch falls on day -1, 863,999,999,999 ticks into it, which is 1969-12-31
    // 23:59:59 with fraction 9999999.
    const auto day = std::chrono::floor<std::chrono::days>(sinceUnix);
    const std::chrono::year_month_day date{std::chrono::sys_days(day)};
    const std::int64_t inDay = (sinceUnix - day).count();
    const std::int64_t seconds = inDay / DateTime::TICKS_PER_SECOND;
    return {static_cast<int>(date.year()),
            static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())),
            static_cast<int>(seconds / 3600),
            static_cast<int>(seconds / 60 % 60),
            static_cast<int>(seconds % 60),
            inDay % DateTime::TICKS_PER_SECOND};
}

// Takes plain digits only, so a sign or a space fails. After a failure the value may hold a
// partial number and must not be used.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// "yyyy-MM-dd?HH:mm:ss" with the given separator; returns the length read.
std::optional<DateTime> ParseCommon(std::string_view text, char separator, std::size_t& used) {
    int year, month, day, hour, minute, second;
    // The length test comes first because the fixed positions after it are read without a check of
    // their own.
    if (text.size() < 19 || !Digits(text, 0, 4, year) || text[4] != '-' || !Digits(text, 5, 2, month) ||
        text[7] != '-' || !Digits(text, 8, 2, day) || text[10] != separator || !Digits(text, 11, 2, hour) ||
        text[13] != ':' || !Digits(text, 14, 2, minute) || text[16] != ':' || !Digits(text, 17, 2, second))
        return std::nullopt;
    if (year < 1 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // Catches days the month does not have: 2024-02-29 passes, 2023-02-29 does not.
    if (!date.ok()) return std::nullopt;
    used = 19;
    return DateTime::FromUtc(year, month, day, hour, minute, second);
}
} // namespace

DateTime DateTime::Now() { return FromSystem(std::chrono::system_clock::now()); }

DateTime DateTime::FromSystem(std::chrono::system_clock::time_point time) {
    return {std::chrono::floor<TickDuration>(time.time_since_epoch()).count() + UNIX_EPOCH_TICKS};
}

// Does not check its fields; ParseCommon does so before calling. The extra ticks are added on top
// of the whole seconds.
DateTime DateTime::FromUtc(int year, int month, int day, int hour, int minute, int second, std::int64_t ticks) {
    const std::chrono::sys_days date{std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
                                     std::chrono::day(static_cast<unsigned>(day))};
    const auto sinceUnix = std::chrono::duration_cast<TickDuration>(date.time_since_epoch()) +
                           std::chrono::hours(hour) + std::chrono::minutes(minute) + std::chrono::seconds(second);
    return {sinceUnix.count() + ticks + UNIX_EPOCH_TICKS};
}

std::string FormatIsoTime(DateTime time) {
    const Parts p = Split(time);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                  p.Second);
    std::string result = text;
    // A whole second gets no fraction at all. Otherwise seven padded digits are written and
    // trailing zeros cut: 5,000,000 ticks become ".5000000", then ".5". The cutting stops at a
    // non-zero digit, which a positive fraction must have.
    if (p.Fraction > 0) {
        char fraction[24];
        std::snprintf(fraction, sizeof fraction, ".%07lld", static_cast<long long>(p.Fraction));
        result += fraction;
        while (result.back() == '0') result.pop_back();
    }
    return result + "Z";
}

std::optional<DateTime> ParseIsoTime(std::string_view text) {
    std::size_t used = 0;
    auto time = ParseCommon(text, 'T', used);
    if (!time) return std::nullopt;
    if (used < text.size() && text[used] == '.') {
        ++used;
        std::int64_t fraction = 0;
        std::size_t digits = 0;
        while (used < text.size() && text[used] >= '0' && text[used] <= '9') {
            // An eighth digit is finer than one tick, so the text is refused rather than rounded.
            if (digits == 7) return std::nullopt;
            fraction = fraction * 10 + (text[used] - '0');
            ++digits;
            ++used;
        }
        if (digits == 0) return std::nullopt;
        // Scales the digits read up to ticks: ".25" gives 25 from two digits, and five more
        // factors of ten make 2,500,000, a quarter of a second.
        for (std::size_t i = digits; i < 7; ++i) fraction *= 10;
        time->Ticks += fraction;
    }
    if (used < text.size() && text[used] == 'Z') ++used;
    // Leftover text fails the read, so an offset such as "+02:00" is refused and not silently
    // taken as UTC.
    if (used != text.size()) return std::nullopt;
    return time;
}

std::string FormatPlainTime(DateTime time) {
    const Parts p = Split(time);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                  p.Second);
    return text;
}

std::optional<DateTime> ParsePlainTime(std::string_view text) {
    std::size_t used = 0;
    auto time = ParseCommon(text, ' ', used);
    // This form ends after the seconds; a fraction or a "Z" is refused.
    if (!time || used != text.size()) return std::nullopt;
    return time;
}
} // namespace Pups
