// The one place where the game's scenes and extra command-line options are
// registered; main.cpp calls these before anything is loaded.
#include "GameScenes.h"

#include <charconv>

#include "game/GamePlayScene.h"
#include "platform/sandbox/SandboxScene.h"

namespace Pups {

void RegisterGameOptions(OptionTable& table) {
    table.AddExtra("--dungeon", "FILE", "play a stored dungeon file instead of a generated one");
    table.AddExtra("--profile-dir", "DIR", "keep the settings store, device identifier and log in DIR");
    table.AddExtra("--input", "FILE", "play scripted desktop input (FRAME KEY down|up, FRAME quit, wait ...)");
    table.AddExtra("--dump-state", "FILE", "write the game's state as JSON at exit");
    table.Add("--max-rooms", "N", "rooms of a generated dungeon (default 20)",
              [](GameOptions& o, const std::string& v) {
                  int n = 0;
                  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
                  if (ec != std::errc() || end != v.data() + v.size() || n < 1 || n > 1000)
                      return "--max-rooms needs a whole number from 1 to 1000, not \"" + v + "\"";
                  o.Extra["--max-rooms"] = v;
                  return std::string();
              });
}

void RegisterGameScenes(const GameOptions& options) {
    (void)options;
    RegisterLevelScenes();
    Engine::RegisterSandboxScene();
}

} // namespace Pups
