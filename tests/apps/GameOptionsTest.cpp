// The command line as typed options.
#include <gtest/gtest.h>

#include "GameOptions.h"

namespace {
using namespace std::chrono_literals;

// Builds a new option table for each call, so one parse leaves nothing behind for the next but
// what the caller passes in again.
bool Parse(std::vector<std::string> args, Pups::GameOptions& options, std::string& error) {
    const Pups::OptionTable table;
    return table.Parse(args, options, error);
}

// Mixes both spellings, `--frames 12` and `--seed=4000000000`, in one parse. The ASSERT stops the
// test on a refusal, since the fields would then mean nothing, and prints the parser's own
// message.
TEST(GameOptions, EachOptionLandsInItsTypedField) {
    Pups::GameOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--headless",
                       "--frames",
                       "12",
                       "--seed=4000000000",
                       "--dungeon",
                       "d.dungeon",
                       "--max-rooms",
                       "7",
                       "--profile-dir",
                       "p",
                       "--input=in.txt",
                       "--dump-state",
                       "s.json",
                       "--clock",
                       "2026-12-25T10:00:00Z",
                       "--screenshot",
                       "a.png",
                       "--scene",
                       "Sandbox",
                       "--set",
                       "MeleRosse=5",
                       "--set=PlayerName=Pip",
                       "--backend",
                       "http://127.0.0.1:9/api/",
                       "--time-limit",
                       "1.25"},
                      o, error))
        << error;
    EXPECT_TRUE(o.Headless);
    EXPECT_EQ(o.Frames, 12);
    // 4000000000 is above the largest signed 32-bit number, 2147483647, so a seed read as a signed
    // number would fail here.
    EXPECT_EQ(o.Seed, 4000000000u);
    EXPECT_EQ(o.DungeonFile, "d.dungeon");
    EXPECT_EQ(o.MaxRooms, 7);
    EXPECT_EQ(o.ProfileDir, "p");
    EXPECT_EQ(o.InputFile, "in.txt");
    EXPECT_EQ(o.DumpState, "s.json");
    // sys_days is midnight UTC of that day; the ten hours bring it to the time given.
    EXPECT_EQ(o.Clock, std::chrono::sys_days(std::chrono::year(2026) / 12 / 25) + 10h);
    EXPECT_EQ(o.Screenshot, "a.png");
    EXPECT_EQ(o.Scene, "Sandbox");
    // Both settings are kept, in the order given, and each with its kind: 5 as an integer, Pip as
    // text.
    EXPECT_EQ(o.Settings, (std::vector<Pups::StoredSetting>{{"MeleRosse", 5}, {"PlayerName", "Pip"}}));
    EXPECT_EQ(o.Backend, "http://127.0.0.1:9/api/");
    // The fraction must survive: 1.25 s is 1250 ms, and cutting to whole seconds would give 1000.
    EXPECT_EQ(o.TimeLimit, 1250ms);

    // An empty command line is valid. Options that may be absent stay unset, so the game can tell
    // "not given" from a given value.
    Pups::GameOptions defaults;
    ASSERT_TRUE(Parse({}, defaults, error));
    EXPECT_FALSE(defaults.MaxRooms);
    EXPECT_FALSE(defaults.DungeonFile);
    EXPECT_FALSE(defaults.Clock);
    EXPECT_TRUE(defaults.ProfileDir.empty());
    // -1 stands for "not given"; it cannot come from the command line, where --frames refuses
    // numbers below 1.
    EXPECT_EQ(defaults.Frames, -1);
    EXPECT_TRUE(defaults.Settings.empty());
    EXPECT_FALSE(defaults.Backend);
    EXPECT_FALSE(defaults.TimeLimit);
}

TEST(GameOptions, SetValuesTakeTheKindTheGameReadsTheKeyWith) {
    using Value = std::variant<std::int32_t, std::string>;
    // The expected kind is part of each row. Two variants are equal only if they hold the same
    // alternative, so the text "42" does not match the number 42.
    const struct {
        const char* text;
        std::string key;
        Value value;
    } rows[] = {
        // The game's own keys keep their kind, whatever the value looks like.
        {"PlayerName=42", "PlayerName", "42"},
        {"Bunny.Name=007", "Bunny.Name", "007"},
        {"api_background=[]", "api_background", "[]"},
        {"PlayersPuppiesDict=", "PlayersPuppiesDict", ""},
        {"TotalGames=3", "TotalGames", 3},
        {"Tutorial=1", "Tutorial", 1},
        {"config_sfx=0", "config_sfx", 0},
        {"Bunny.Character=-2", "Bunny.Character", -2},
        {"MeleOro=2147483647", "MeleOro", 2147483647},
        // Other keys: a whole 32-bit number is an integer, anything else text.
        {"a.level=12", "a.level", 12},
        {"a.level=1.5", "a.level", "1.5"},
        {"a.level=2147483648", "a.level", "2147483648"},
        {"a.name=", "a.name", ""},
        {"a.pair=x=y", "a.pair", "x=y"},
    };
    // The same key can end up with either kind when it is not one of the game's own: a.level=12
    // fits and becomes an integer, while 2147483648 is one past the 32-bit maximum and stays text
    // instead of being refused or wrapped.
    for (const auto& row : rows) {
        Pups::StoredSetting setting;
        // An empty message means the setting was accepted.
        EXPECT_EQ(Pups::ParseStoredSetting(row.text, setting), "") << row.text;
        // The key ends at the first '=', so `a.pair=x=y` gives the key a.pair and the value x=y.
        EXPECT_EQ(setting.Key, row.key) << row.text;
        EXPECT_EQ(setting.Value, row.value) << row.text;
    }
}

TEST(GameOptions, BadValuesAreRefusedNamingTheOption) {
    // 2147483648 is refused for MeleRosse, which must be an integer, though the test above stores
    // it as text under a.level. `--profile-dir=` has an empty value and `--input` has none at all,
    // which gives two different messages.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } rows[] = {
        {{"--frames", "0"}, "--frames needs a whole number above 0, not \"0\""},
        {{"--max-rooms", "1001"}, "--max-rooms needs a whole number from 1 to 1000, not \"1001\""},
        {{"--max-rooms=x"}, "--max-rooms needs a whole number from 1 to 1000, not \"x\""},
        {{"--clock", "2026-12-25 10:00:00"},
         "--clock needs a UTC time like 2026-12-25T10:00:00Z, not \"2026-12-25 10:00:00\""},
        {{"--profile-dir="}, "--profile-dir needs a folder name"},
        {{"--input"}, "--input needs a value (FILE)"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--speed", "2"}, "unknown option \"--speed\""},
        {{"--set", "TotalWin=two"}, "--set TotalWin needs a whole number from -2147483648 to 2147483647, not \"two\""},
        {{"--set", "MeleRosse=2147483648"},
         "--set MeleRosse needs a whole number from -2147483648 to 2147483647, not \"2147483648\""},
        {{"--set", "config_music="},
         "--set config_music needs a whole number from -2147483648 to 2147483647, not \"\""},
        {{"--set", "=3"}, "--set needs KEY=VALUE, not \"=3\""},
        {{"--set", "Tutorial"}, "--set needs KEY=VALUE, not \"Tutorial\""},
        {{"--backend", ""}, "--backend needs an http:// or https:// address, not \"\""},
        {{"--backend", "127.0.0.1:8642/api/"},
         "--backend needs an http:// or https:// address, not \"127.0.0.1:8642/api/\""},
        {{"--time-limit", "0"}, "--time-limit needs a number of seconds above 0, not \"0\""},
        {{"--time-limit", "-5"}, "--time-limit needs a number of seconds above 0, not \"-5\""},
        {{"--time-limit", "inf"}, "--time-limit needs a number of seconds above 0, not \"inf\""},
        {{"--time-limit", "20s"}, "--time-limit needs a number of seconds above 0, not \"20s\""},
    };
    for (const auto& row : rows) {
        Pups::GameOptions o;
        std::string error;
        EXPECT_FALSE(Parse(row.args, o, error)) << row.args[0];
        // Compares the whole message, so new wording in the parser has to be repeated in the rows.
        EXPECT_EQ(error, row.error);
    }
}

TEST(GameOptions, UtcTimesAreReadStrictly) {
    using std::chrono::sys_days;
    using std::chrono::year;
    // The refused rows stray from the form in small ways, such as month 13, hour 24, second 60 or
    // a one-digit hour. None of them is carried over into the next day or minute.
    const struct {
        const char* text;
        // Empty means refused. The optional keeps that apart from the epoch row, where a time of
        // zero is a right answer.
        std::optional<std::chrono::system_clock::time_point> time;
    } rows[] = {
        {"2026-12-25T10:00:00Z", sys_days(year(2026) / 12 / 25) + 10h},
        {"2028-02-29T23:59:59Z", sys_days(year(2028) / 2 / 29) + 23h + 59min + 59s},
        {"1970-01-01T00:00:00Z", std::chrono::system_clock::time_point{}},
        {"2027-02-29T00:00:00Z", std::nullopt}, // not a leap year
        {"2026-12-25T24:00:00Z", std::nullopt},
        {"2026-12-25T10:00:60Z", std::nullopt},
        {"2026-13-01T10:00:00Z", std::nullopt},
        {"2026-12-25T10:00:00", std::nullopt}, // no zone: not known to be UTC
        {"2026-12-25T10:00:00+01:00", std::nullopt},
        {"2026-12-25T1:00:00Z", std::nullopt},
        {"2026-12-25T10:0a:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(Pups::ParseUtcTime(row.text), row.time) << row.text;
}

TEST(GameOptions, UsageListsEveryOptionOfTheTestInterface) {
    const std::string usage = Pups::OptionTable().Usage("dungeon-pups");
    // Each option is looked for together with the name of its value, so `--frames N` must appear
    // in just that form. --headless stands alone because it takes no value. The order within the
    // text is not checked.
    for (const char* option : {"--seed S", "--dungeon FILE", "--profile-dir DIR", "--input FILE", "--dump-state FILE",
                               "--headless", "--frames N", "--screenshot FILE.png", "--max-rooms N", "--clock TIME",
                               "--set KEY=VALUE", "--backend URL", "--time-limit S"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}
} // namespace
