/*
 * Turns the command line into a GameOptions. OptionTable's constructor registers the built-in
 * options through Add, each with a handler that checks the text of one value and writes it into
 * the struct; Parse then walks the arguments, looks the option up by name and runs its handler,
 * and Usage prints the same table as help. An empty string from a handler means success, any other
 * text is the refusal that Parse passes on. Parse writes straight into the caller's struct, so
 * after a failure the options handled before the bad one are already set.
 */
#include "GameOptions.h"

#include <charconv>
#include <cmath>
#include <map>

namespace Pups {

namespace {

// std::from_chars skips no blanks and takes no leading "+", and comparing `end` with the end of
// the text refuses trailing characters: "12" passes, "12x", " 12" and "" do not. A number too big
// for T fails through `ec`, and an unsigned T refuses "-1" instead of wrapping it.
template <class T> bool ParseNumber(const std::string& text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

template <class T> bool ParseDigits(const std::string& text, std::size_t at, std::size_t count, T& out) {
    if (at + count > text.size()) return false;
    // The digits are checked before parsing because from_chars accepts a minus sign for a signed
    // T: without this loop "-999" would pass as a four-character year.
    for (std::size_t i = at; i < at + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return ParseNumber(text.substr(at, count), out);
}

// Options naming a file or folder all refuse an empty name the same way.
OptionTable::Handler PathInto(std::filesystem::path GameOptions::*field, std::string refusal) {
    // The member pointer selects the field, so one lambda body serves several options. Both
    // captures are copies because the handler lives on in the table after this call returns.
    return [field, refusal](GameOptions& o, const std::string& v) {
        if (v.empty()) return refusal;
        o.*field = v;
        return std::string();
    };
}

enum class KindEnum { Integer, Text };

// The keys the game reads with a kind of their own; "PlayerName=42" stays a
// name, and "TotalGames=many" is refused rather than stored as text the
// profile would read as 0.
const std::map<std::string, KindEnum, std::less<>>& KnownKeys() {
    // Built on the first call and kept for the rest of the run, so the returned reference and
    // iterators into it stay valid.
    static const std::map<std::string, KindEnum, std::less<>> keys = {
        {"CurrentPuppyIndex", KindEnum::Integer}, {"MeleOro", KindEnum::Integer},
        {"MeleRosse", KindEnum::Integer},         {"PlayerName", KindEnum::Text},
        {"PlayerEmail", KindEnum::Text},          {"PlayerAvatarURL", KindEnum::Text},
        {"PlayersPuppiesDict", KindEnum::Text},   {"TotalGames", KindEnum::Integer},
        {"TotalWin", KindEnum::Integer},          {"TotalLose", KindEnum::Integer},
        {"Tutorial", KindEnum::Integer},          {"api_background", KindEnum::Text},
        {"config_music", KindEnum::Integer},      {"config_sfx", KindEnum::Integer},
        {"Config_HUD", KindEnum::Integer},        {"Bunny.Name", KindEnum::Text},
        {"Bunny.Character", KindEnum::Integer},
    };
    return keys;
}
} // namespace

std::string ParseStoredSetting(const std::string& text, StoredSetting& out) {
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return "--set needs KEY=VALUE, not \"" + text + "\"";
    // Only the first "=" separates, so "A=B=C" stores "B=C" under "A". An empty value is allowed
    // here and counts as text, which an integer key then refuses.
    out.Key = text.substr(0, eq);
    const std::string value = text.substr(eq + 1);
    std::int32_t number = 0;
    const bool whole = ParseNumber(value, number);
    const auto known = KnownKeys().find(out.Key);
    if (known != KnownKeys().end() && known->second == KindEnum::Integer && !whole)
        return "--set " + out.Key + " needs a whole number from -2147483648 to 2147483647, not \"" + value + "\"";
    // For a known key its kind decides, for another key the look of the value does: "Level=7"
    // becomes the integer 7, while "Level=7a" and "Level=3000000000", which does not fit 32 bits,
    // stay text.
    if (known != KnownKeys().end() ? known->second == KindEnum::Integer : whole)
        out.Value = number;
    else
        out.Value = value;
    return {};
}

std::optional<std::chrono::system_clock::time_point> ParseUtcTime(const std::string& text) {
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length is tested first, so the fixed positions read here and below all exist. Exactly 20
    // characters also rules out fractions of a second and offsets such as "+01:00".
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    if (!ParseDigits(text, 0, 4, year) || !ParseDigits(text, 5, 2, month) || !ParseDigits(text, 8, 2, day) ||
        !ParseDigits(text, 11, 2, hour) || !ParseDigits(text, 14, 2, minute) || !ParseDigits(text, 17, 2, second))
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    // ok() knows the length of each month, so 2026-02-30 is refused. The unsigned fields need only
    // an upper bound, and a second of 60 is refused too.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second);
}

OptionTable::OptionTable() {
    Add("--scene", "NAME", "scene to start in (default GamePlayScene; Sandbox shows the engine)",
        [](GameOptions& o, const std::string& v) {
            // Wrapped in std::string because a lambda without a stated return type must deduce the
            // same type from each of its returns; a bare literal would not compile beside the one
            // below.
            if (v.empty()) return std::string("--scene needs a scene name");
            o.Scene = v;
            return std::string();
        });
    Add("--headless", "", "run without a window", [](GameOptions& o, const std::string&) {
        o.Headless = true;
        return std::string();
    });
    Add("--frames", "N", "run N frames, then quit", [](GameOptions& o, const std::string& v) {
        int n = 0;
        if (!ParseNumber(v, n) || n < 1) return "--frames needs a whole number above 0, not \"" + v + "\"";
        o.Frames = n;
        return std::string();
    });
    Add("--screenshot", "FILE.png", "after the last frame, save the picture as a PNG file",
        [](GameOptions& o, const std::string& v) {
            if (v.empty()) return std::string("--screenshot needs a file name");
            o.Screenshot = v;
            return std::string();
        });
    Add("--seed", "S", "seed of the gameplay random source", [](GameOptions& o, const std::string& v) {
        uint32_t s = 0;
        if (!ParseNumber(v, s)) return "--seed needs a whole number from 0 to 4294967295, not \"" + v + "\"";
        o.Seed = s;
        return std::string();
    });
    Add("--software", "", "draw with the software renderer", [](GameOptions& o, const std::string&) {
        o.SoftwareRenderer = true;
        return std::string();
    });
    Add("--dungeon", "FILE", "play a stored dungeon file instead of a generated one",
        [](GameOptions& o, const std::string& v) {
            // No check for an empty name here, unlike the options made by PathInto: "--dungeon="
            // leaves the optional set and holding an empty path, which stays distinct from the
            // option not being given.
            o.DungeonFile = v;
            return std::string();
        });
    Add("--profile-dir", "DIR", "keep the settings store, device identifier and log in DIR",
        PathInto(&GameOptions::ProfileDir, "--profile-dir needs a folder name"));
    Add("--input", "FILE", "play scripted desktop input (FRAME KEY down|up, FRAME quit, wait ...)",
        PathInto(&GameOptions::InputFile, "--input needs a file name"));
    Add("--dump-state", "FILE", "write the game's state as JSON at exit",
        PathInto(&GameOptions::DumpState, "--dump-state needs a file name"));
    Add("--max-rooms", "N", "rooms of a generated dungeon (default 20)", [](GameOptions& o, const std::string& v) {
        int n = 0;
        if (!ParseNumber(v, n) || n < 1 || n > 1000)
            return "--max-rooms needs a whole number from 1 to 1000, not \"" + v + "\"";
        o.MaxRooms = n;
        return std::string();
    });
    Add("--clock", "TIME", "start the game's clock at TIME (UTC, 2026-12-25T10:00:00Z)",
        [](GameOptions& o, const std::string& v) {
            o.Clock = ParseUtcTime(v);
            if (!o.Clock) return "--clock needs a UTC time like 2026-12-25T10:00:00Z, not \"" + v + "\"";
            return std::string();
        });
    Add("--set", "KEY=VALUE", "store VALUE under KEY before any scene (repeatable)",
        [](GameOptions& o, const std::string& v) {
            // Parsed into a local first, so a refused setting adds nothing to the list. A key
            // given twice is appended twice, in command-line order.
            StoredSetting setting;
            std::string error = ParseStoredSetting(v, setting);
            if (error.empty()) o.Settings.push_back(std::move(setting));
            return error;
        });
    Add("--backend", "URL", "the backend's base address (http://HOST:PORT/api/)",
        [](GameOptions& o, const std::string& v) {
            // rfind with position 0 can match only at the start, which makes it a prefix test.
            // Only the lower-case scheme is looked at; the rest of the address is stored as given.
            if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0)
                return "--backend needs an http:// or https:// address, not \"" + v + "\"";
            o.Backend = v;
            return std::string();
        });
    Add("--time-limit", "S", "every run ends S seconds after it starts", [](GameOptions& o, const std::string& v) {
        // from_chars also reads "nan" and "inf" into a double. NaN compares false with everything
        // and would slip past both range tests, so isfinite has to stay in the condition.
        double seconds = 0;
        // At most a year: beyond that no run is limited, and the milliseconds stay in range.
        if (!ParseNumber(v, seconds) || !std::isfinite(seconds) || seconds <= 0 || seconds > 365.0 * 24 * 3600)
            return "--time-limit needs a number of seconds above 0, not \"" + v + "\"";
        // Fractions are kept to the millisecond: 1.5 becomes 1500. The largest value let through,
        // 31536000 seconds, gives 31536000000 ms, which needs the 64-bit result of llround.
        o.TimeLimit = std::chrono::milliseconds(std::llround(seconds * 1000));
        return std::string();
    });
}

void OptionTable::Add(std::string name, std::string valueName, std::string help, Handler handler) {
    options.push_back({std::move(name), std::move(valueName), std::move(help), std::move(handler)});
}

void OptionTable::AddExtra(std::string name, std::string valueName, std::string help) {
    // Copied before `name` is moved into Add. The key is the full option name with its dashes, and
    // an extra flag without a value stores an empty string under it, so its presence in the map is
    // the signal.
    std::string key = name;
    Add(std::move(name), std::move(valueName), std::move(help), [key](GameOptions& o, const std::string& v) {
        o.Extra[key] = v;
        return std::string();
    });
}

bool OptionTable::Parse(const std::vector<std::string>& args, GameOptions& out, std::string& error) const {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i], value;
        bool inlineValue = false;
        // Splits at the first "=", so "--set=KEY=VALUE" gives the name "--set" and the value
        // "KEY=VALUE". The test for "--" leaves other arguments whole.
        if (auto eq = name.find('='); eq != std::string::npos && name.rfind("--", 0) == 0) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            // Remembered apart from the value, since "--scene=" has an empty one: the handler must
            // then see that empty text instead of Parse taking the next argument.
            inlineValue = true;
        }
        const Option* opt = nullptr;
        // The search does not stop at the first hit, so when a name was added twice the later
        // registration wins.
        for (auto& o : options)
            if (o.name == name) opt = &o;
        if (!opt) {
            error = "unknown option \"" + args[i] + "\"";
            return false;
        }
        if (!opt->valueName.empty() && !inlineValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value (" + opt->valueName + ")";
                return false;
            }
            // Advancing `i` consumes the value, so it is not looked up as an option on the next
            // round. It is taken whatever it looks like, even when it starts with "--".
            value = args[++i];
        } else if (opt->valueName.empty() && inlineValue) {
            error = name + " takes no value";
            return false;
        }
        error = opt->handler(out, value);
        if (!error.empty()) return false;
    }
    return true;
}

std::string OptionTable::Usage(const std::string& program) const {
    std::string text = "Usage: " + program + " [options]\n";
    for (auto& o : options) {
        std::string left = "  " + o.name + (o.valueName.empty() ? "" : " " + o.valueName);
        // Pads short entries so the help texts line up. The size test matters because resize would
        // cut a longer entry down to 28 characters.
        if (left.size() < 28) left.resize(28, ' ');
        text += left + " " + o.help + "\n";
    }
    text += "  --help                     this text\n";
    return text;
}

} // namespace Pups
