// libFuzzer target: a loaded dungeon played as the game plays it. The bytes
// go to the gameplay scene as its stored dungeon; the front judges and loads
// them, the renderer builds the rooms at the loading pace in a headless
// runtime, for a bounded number of frames. A crash, a sanitizer report, a
// hang (-timeout) or memory past -rss_limit_mb is a finding: sizes taken from
// the file, door matching, loading that never ends.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/BixGameSession.h"
#include "game/GamePlayScene.h"
#include "level/KorvanDungeonGenerator.h"
#include "level/KorvanDungeonRenderer.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/GameInput.h"

namespace {

// The bound on a run: a small dungeon is built well within it (the loading
// pace builds a few tiles a frame); a run ends sooner once its dungeon is
// built and played for a moment, or refused.
constexpr int FRAMES = 2000;
constexpr int PLAYED_FRAMES = 30;
constexpr float FRAME = 1.0f / 60.0f;

struct Player {
    Engine::Runtime runtime;
    std::unique_ptr<Engine::GameInput> input;
    // The log is captured, so a refused file does not flood the output.
    Engine::LogCapture log;

    Player() {
        runtime.SetHeadless(true);
        input = std::make_unique<Engine::GameInput>(runtime, nullptr, nullptr,
                                                    Engine::InputSystem::Options{.Gamepads = false});
        Pups::RegisterLevelScenes();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Player player;
    Pups::GamePlaySceneOptions& options = Pups::GamePlaySceneOptions::Next();
    options = {};
    options.Dungeon = std::vector<std::uint8_t>(data, data + size);
    Engine::SceneManager::LoadScene(Pups::GAMEPLAY_SCENE);
    Engine::GameObject* dungeon = Engine::SceneManager::GetActiveScene().Find("Dungeon");
    if (dungeon == nullptr) __builtin_trap();
    auto* front = dungeon->GetComponent<Pups::KorvanDungeonGenerator>();
    auto* renderer = dungeon->GetComponent<Pups::KorvanDungeonRenderer>();
    int after = -1;
    for (int frame = 0; frame < FRAMES && after < PLAYED_FRAMES; ++frame) {
        player.runtime.RunFrame(FRAME);
        if (front->Created() && front->LastDungeon == nullptr) break;
        if (after >= 0 || renderer->RendererdDungeon()) ++after;
    }
    // What a run leaves behind for the next one, as the level tests clear it.
    Pups::BixGameSession::SavedCurrentPlayer = {};
    Pups::BixGameSession::SavedState.reset();
    Pups::GamePlaySceneOptions::Next() = {};
    Engine::Time::SetTimeScale(1);
    player.log.Clear();
    return 0;
}
