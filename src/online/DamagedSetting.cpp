/*
 * Saves a setting's text under a spare key, stepping past taken ones so that no earlier copy is
 * overwritten.
 */
#include "online/DamagedSetting.h"

#include "platform/store/SettingsStore.h"

namespace Pups {
std::string KeepDamagedSetting(Engine::SettingsStore& store, const std::string& key, const std::string& text) {
    std::string backup = key + ".damaged";
    for (int n = 2; store.HasKey(backup); ++n) backup = key + ".damaged." + std::to_string(n);
    store.SetStringNow(backup, text);
    return backup;
}
} // namespace Pups
