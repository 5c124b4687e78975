#pragma once

#include <string>

namespace Engine {
class SettingsStore;
}

namespace Pups {
/// Stores `text` under the first free key of "<key>.damaged", "<key>.damaged.2", ...
/// committed at once, and returns that key.
std::string KeepDamagedSetting(Engine::SettingsStore& store, const std::string& key, const std::string& text);
} // namespace Pups
