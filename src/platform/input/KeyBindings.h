#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

/// What a desktop key can do in the game.
enum class DesktopAction : std::uint8_t { Left, Right, Up, Down, Jump, Action, Pause, Map };
inline constexpr std::size_t DesktopActionCount = 8;
inline constexpr std::array<DesktopAction, DesktopActionCount> AllDesktopActions = {
    DesktopAction::Left, DesktopAction::Right,  DesktopAction::Up,    DesktopAction::Down,
    DesktopAction::Jump, DesktopAction::Action, DesktopAction::Pause, DesktopAction::Map,
};
std::string_view DesktopActionName(DesktopAction action);

/// A physical key position (an SDL scancode), so WASD stays in place on any layout.
using KeyCode = int;

/// Human-readable key name ("Space", "Left Ctrl", "W"); empty for unknown codes.
std::string KeyName(KeyCode key);
/// The key with this name, or nothing. Accepts what KeyName gives.
std::optional<KeyCode> KeyFromName(std::string_view name);

/// Where bindings persist; the settings store is adapted to this.
class BindingStorage {
public:
    virtual ~BindingStorage() = default;
    /// The stored text, or nothing when the key has never been written.
    virtual std::optional<std::string> ReadText(const std::string& key) const = 0;
    virtual void WriteText(const std::string& key, const std::string& value) = 0;
};

// Which keys drive which desktop action. A key drives at most one action, and
// binding an action replaces its keys as a whole: after rebinding Jump to J,
// Space does nothing until it is bound again.
class KeyBindings {
public:
    /// Arrows and WASD steer, Space jumps, X or either Ctrl acts, Escape pauses,
    /// M or Tab opens the map.
    static KeyBindings Defaults();

    const std::vector<KeyCode>& KeysFor(DesktopAction action) const;
    std::optional<DesktopAction> ActionFor(KeyCode key) const;

    /// Replaces the action's keys. A key taken from another action is removed
    /// there. Returns every action whose keys changed.
    std::vector<DesktopAction> Bind(DesktopAction action, const std::vector<KeyCode>& keys);
    bool IsDefault(DesktopAction action) const;

    /// Settings key of an action: "input.key." + its name, e.g. "input.key.Jump".
    static std::string StorageKey(DesktopAction action);
    /// Key names as a JSON array, e.g. ["X","Left Ctrl"]; [] for an unbound action.
    static std::string FormatKeys(const std::vector<KeyCode>& keys);
    /// Reverse of FormatKeys; nothing when a name is unknown.
    static std::optional<std::vector<KeyCode>> ParseKeys(std::string_view text);

    /// Starts from the defaults and applies every stored action. An entry that
    /// does not parse is reported in `problems` and leaves that action at its
    /// default; the stored text is not touched.
    static KeyBindings Load(const BindingStorage& storage, std::vector<std::string>* problems = nullptr);
    /// Writes the given actions (after a Bind) so that the next Load sees them.
    void Save(BindingStorage& storage, const std::vector<DesktopAction>& actions) const;

private:
    std::array<std::vector<KeyCode>, DesktopActionCount> keys;
};

} // namespace Engine
