/*
 * Connects key bindings to the settings store through a small adapter that only refers to the
 * store. Loading logs the problems it meets, and rebinding saves before it flushes.
 */
#include "platform/input/StoredKeyBindings.h"

#include "platform/core/Log.h"
#include "platform/store/SettingsStore.h"

namespace Engine {

std::optional<std::string> SettingsBindingStorage::ReadText(const std::string& key) const {
    // Keeps a missing entry distinct from one stored as empty text.
    if (!store.HasKey(key)) return std::nullopt;
    return store.GetString(key);
}

void SettingsBindingStorage::WriteText(const std::string& key, const std::string& value) {
    store.SetString(key, value);
}

KeyBindings LoadKeyBindings(SettingsStore& store) {
    SettingsBindingStorage storage(store);
    std::vector<std::string> problems;
    KeyBindings bindings = KeyBindings::Load(storage, &problems);
    for (const std::string& problem : problems) Log::Warning(problem);
    return bindings;
}

void RebindKeys(DesktopControls& controls, DesktopAction action, const std::vector<KeyCode>& keys,
                SettingsStore& store) {
    SettingsBindingStorage storage(store);
    // Bind has to run before Save, which takes its result as an argument.
    controls.Bindings().Save(storage, controls.Bindings().Bind(action, keys));
    store.Flush();
}

} // namespace Engine
