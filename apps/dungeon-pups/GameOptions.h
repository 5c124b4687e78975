#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Pups {

/// One --set: a settings-store key and its typed value.
struct StoredSetting {
    std::string Key;
    std::variant<std::int32_t, std::string> Value;
    bool operator==(const StoredSetting&) const = default;
};

/// What the command line asked for.
struct GameOptions {
    std::string Scene = "GamePlayScene";
    /// No window: frames are drawn offscreen (when a screenshot is wanted) or not at all.
    bool Headless = false;
    /// Frames to run before quitting; -1 runs until the window closes.
    int Frames = -1;
    /// Written after the last frame; implies drawing offscreen when headless.
    std::string Screenshot;
    std::optional<uint32_t> Seed;
    /// Draw with the software renderer even when a hardware one exists.
    bool SoftwareRenderer = false;
    /// A stored dungeon to play instead of a generated one (given but empty
    /// is refused when it is read, not taken for "none").
    std::optional<std::filesystem::path> DungeonFile;
    /// Rooms of a generated dungeon; the generator's own count when unset.
    std::optional<int> MaxRooms;
    /// Holds the settings store, the device identifier and game.log.
    std::filesystem::path ProfileDir;
    /// Scripted desktop keys (see InputFile.h).
    std::filesystem::path InputFile;
    /// Written with the game's state as JSON at exit.
    std::filesystem::path DumpState;
    /// The date and time (UTC) the game's clock starts at.
    std::optional<std::chrono::system_clock::time_point> Clock;
    /// Stored and flushed before any scene, in the order given.
    std::vector<StoredSetting> Settings;
    /// The backend's base address, over PUPS_BACKEND_URL.
    std::optional<std::string> Backend;
    /// Every run ends this long after it starts.
    std::optional<std::chrono::milliseconds> TimeLimit;
    /// Values of options registered by other parts of the game, by name.
    std::map<std::string, std::string> Extra;
};

/// "2026-12-25T10:00:00Z" (UTC, whole seconds); nothing for any other text.
std::optional<std::chrono::system_clock::time_point> ParseUtcTime(const std::string& text);

/// KEY=VALUE typed as the game stores that key: the profile's, the options'
/// and the queue's keys keep their kind (text or integer); another key is an
/// integer when VALUE is a whole number, else text. An error text for a
/// missing key or an integer key given no whole 32-bit number.
std::string ParseStoredSetting(const std::string& text, StoredSetting& out);

/// The options the game understands. The test interface's are built in;
/// others are added by RegisterGameOptions (GameScenes.cpp) with Add.
class OptionTable {
public:
    /// Returns an error text, empty when the value is fine.
    using Handler = std::function<std::string(GameOptions& options, const std::string& value)>;

    OptionTable();

    /// `valueName` empty for a flag that takes no value.
    void Add(std::string name, std::string valueName, std::string help, Handler handler);
    /// An option whose value lands in GameOptions::Extra under its name.
    void AddExtra(std::string name, std::string valueName, std::string help);

    /// Fills `options`; false with `error` set on an unknown option or a bad value.
    bool Parse(const std::vector<std::string>& args, GameOptions& options, std::string& error) const;
    std::string Usage(const std::string& program) const;

private:
    struct Option {
        std::string name, valueName, help;
        Handler handler;
    };
    std::vector<Option> options;
};

} // namespace Pups
