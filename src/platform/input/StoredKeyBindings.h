#pragma once

#include "platform/input/DesktopControls.h"
#include "platform/input/KeyBindings.h"

namespace Engine {

class SettingsStore;

/// The settings store seen as binding storage.
class SettingsBindingStorage : public BindingStorage {
public:
    explicit SettingsBindingStorage(SettingsStore& store) : store(store) {}
    std::optional<std::string> ReadText(const std::string& key) const override;
    void WriteText(const std::string& key, const std::string& value) override;

private:
    SettingsStore& store;
};

/// The player's bindings: the defaults with every stored rebinding applied.
/// A stored entry that cannot be read is logged as a warning and ignored.
KeyBindings LoadKeyBindings(SettingsStore& store);

/// Gives an action new keys (replacing its old ones), stores every action
/// that changed and flushes the store.
void RebindKeys(DesktopControls& controls, DesktopAction action, const std::vector<KeyCode>& keys,
                SettingsStore& store);

} // namespace Engine
