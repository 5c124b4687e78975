/*
 * Maps physical keys to game actions and stores the result as text. After Defaults, each change
 * goes through Bind, which keeps a key under one action at most by taking it from its former
 * owner. Load feeds the stored lists through Bind on top of the defaults, and Save writes lists
 * with FormatKeys in the form ParseKeys reads. One rebinding can alter several actions, so Bind
 * returns the list that Save needs.
 */
#include "platform/input/KeyBindings.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_scancode.h>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Engine {

namespace {

std::size_t Index(DesktopAction action) { return static_cast<std::size_t>(action); }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

} // namespace

std::string_view DesktopActionName(DesktopAction action) {
    switch (action) {
    case DesktopAction::Left: return "Left";
    case DesktopAction::Right: return "Right";
    case DesktopAction::Up: return "Up";
    case DesktopAction::Down: return "Down";
    case DesktopAction::Jump: return "Jump";
    case DesktopAction::Action: return "Action";
    case DesktopAction::Pause: return "Pause";
    case DesktopAction::Map: return "Map";
    }
    return "?";
}

std::string KeyName(KeyCode key) {
    // The range check keeps the cast within SDL's scancode values; a valid code that SDL has no
    // name for also gives an empty string.
    if (key <= SDL_SCANCODE_UNKNOWN || key >= SDL_NUM_SCANCODES) return {};
    return SDL_GetScancodeName(static_cast<SDL_Scancode>(key));
}

std::optional<KeyCode> KeyFromName(std::string_view name) {
    std::string text(Trim(name));
    if (text.empty()) return std::nullopt;
    SDL_Scancode code = SDL_GetScancodeFromName(text.c_str());
    if (code == SDL_SCANCODE_UNKNOWN) return std::nullopt;
    return static_cast<KeyCode>(code);
}

KeyBindings KeyBindings::Defaults() {
    KeyBindings b;
    b.keys[Index(DesktopAction::Left)] = {SDL_SCANCODE_LEFT, SDL_SCANCODE_A};
    b.keys[Index(DesktopAction::Right)] = {SDL_SCANCODE_RIGHT, SDL_SCANCODE_D};
    b.keys[Index(DesktopAction::Up)] = {SDL_SCANCODE_UP, SDL_SCANCODE_W};
    b.keys[Index(DesktopAction::Down)] = {SDL_SCANCODE_DOWN, SDL_SCANCODE_S};
    b.keys[Index(DesktopAction::Jump)] = {SDL_SCANCODE_SPACE};
    b.keys[Index(DesktopAction::Action)] = {SDL_SCANCODE_X, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL};
    b.keys[Index(DesktopAction::Pause)] = {SDL_SCANCODE_ESCAPE};
    b.keys[Index(DesktopAction::Map)] = {SDL_SCANCODE_M, SDL_SCANCODE_TAB};
    return b;
}

const std::vector<KeyCode>& KeyBindings::KeysFor(DesktopAction action) const { return keys[Index(action)]; }

std::optional<DesktopAction> KeyBindings::ActionFor(KeyCode key) const {
    for (DesktopAction action : AllDesktopActions) {
        const auto& list = keys[Index(action)];
        if (std::find(list.begin(), list.end(), key) != list.end()) return action;
    }
    return std::nullopt;
}

// With the defaults, binding Jump to {X, X} keeps one X, takes it from Action, which is left with
// the two Ctrl keys, and returns {Action, Jump}. The keys are copied into unique before any list
// changes, so the argument may be a reference from KeysFor. An empty list unbinds the action.
std::vector<DesktopAction> KeyBindings::Bind(DesktopAction action, const std::vector<KeyCode>& newKeys) {
    std::vector<KeyCode> unique;
    for (KeyCode k : newKeys)
        if (std::find(unique.begin(), unique.end(), k) == unique.end()) unique.push_back(k);

    std::vector<DesktopAction> changed;
    for (DesktopAction other : AllDesktopActions) {
        if (other == action) continue;
        auto& list = keys[Index(other)];
        auto removed =
            std::erase_if(list, [&](KeyCode k) { return std::find(unique.begin(), unique.end(), k) != unique.end(); });
        if (removed > 0) changed.push_back(other);
    }
    // Order counts in this comparison, so the same keys in another order are reported as a change.
    if (keys[Index(action)] != unique) {
        keys[Index(action)] = std::move(unique);
        changed.push_back(action);
    }
    return changed;
}

bool KeyBindings::IsDefault(DesktopAction action) const {
    static const KeyBindings defaults = Defaults();
    return keys[Index(action)] == defaults.keys[Index(action)];
}

std::string KeyBindings::StorageKey(DesktopAction action) {
    return "input.key." + std::string(DesktopActionName(action));
}

std::string KeyBindings::FormatKeys(const std::vector<KeyCode>& list) {
    // A JSON array, because key names themselves contain commas and spaces ("Keypad ,").
    nlohmann::json names = nlohmann::json::array();
    // A code without a name is dropped, since ParseKeys would reject the whole list over it.
    for (KeyCode k : list) {
        std::string name = KeyName(k);
        if (!name.empty()) names.push_back(name);
    }
    return names.dump();
}

std::optional<std::vector<KeyCode>> KeyBindings::ParseKeys(std::string_view text) {
    nlohmann::json names = nlohmann::json::parse(text, nullptr, false);
    if (names.is_discarded() || !names.is_array()) return std::nullopt;
    // An empty array yields an empty list and not nothing, so an action left without keys stays
    // unbound after a Load.
    std::vector<KeyCode> result;
    for (const auto& name : names) {
        if (!name.is_string()) return std::nullopt;
        auto key = KeyFromName(name.get<std::string>());
        if (!key) return std::nullopt;
        result.push_back(*key);
    }
    return result;
}

KeyBindings KeyBindings::Load(const BindingStorage& storage, std::vector<std::string>* problems) {
    KeyBindings b = Defaults();
    for (DesktopAction action : AllDesktopActions) {
        std::string key = StorageKey(action);
        std::optional<std::string> text = storage.ReadText(key);
        if (!text) continue;
        auto parsed = ParseKeys(*text);
        if (!parsed) {
            if (problems)
                problems->push_back("Unknown key in binding " + key + " = \"" + *text + "\"; keeping the default");
            continue;
        }
        // Actions are applied in enum order, so if the stored texts of Left and Jump both name J,
        // Jump comes later and ends up with it. A stored key also leaves the default list of
        // another action.
        b.Bind(action, *parsed);
    }
    return b;
}

// Pass all the actions Bind returned. If X moved from Action to Jump and Action's older text still
// listed X, the next Load would apply Action after Jump and hand X back.
void KeyBindings::Save(BindingStorage& storage, const std::vector<DesktopAction>& actions) const {
    for (DesktopAction action : actions) storage.WriteText(StorageKey(action), FormatKeys(KeysFor(action)));
}

} // namespace Engine
