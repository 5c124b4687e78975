/*
 * Sets up a room with one player and steps it frame by frame. The constructor loads a scene of
 * boxes, session, camera and controls, then adds the player and runs frames until it stands, so a
 * test begins at rest. From there a key changed through Key takes effect in the frames run
 * afterwards, and UntilGrounded waits out a fall.
 */
#include "GameplayWorld.h"

#include <cstdlib>

#include "gameplay/content/GameplayContent.h"
#include "platform/input/KeyBindings.h"

namespace Pups::Testing {
const Engine::MessageTable& MessageRecorder::Messages() {
    static const auto table = Engine::MessageTable::Of<MessageRecorder>({
        {"OnMakeAttack", &MessageRecorder::OnMakeAttack},
        {"OnKillSomething", &MessageRecorder::OnKillSomething},
    });
    return table;
}

Engine::GameObject* GameplayWorld::AddBox(Engine::Scene& scene, const std::string& name, Engine::Vector2 center,
                                          Engine::Vector2 size, const std::string& tileType, bool grippable) {
    Engine::GameObject* o = scene.CreateObject(name);
    o->SetTag("World");
    o->transform.SetPosition({center.x, center.y, 0});
    o->AddComponent<Engine::BoxCollider>()->SetSize({size.x, size.y, 5});
    auto* tile = o->AddComponent<TestTile>();
    tile->Type = tileType;
    tile->Grippable = grippable;
    return o;
}

GameplayWorld::GameplayWorld(std::function<void(Engine::Scene&)> extra) {
    setenv("PUPS_AUDIO", "silent", 1);
    runtime.SetHeadless(true);
    input =
        std::make_unique<Engine::GameInput>(runtime, nullptr, nullptr, Engine::InputSystem::Options{.Gamepads = false});
    RegisterGameplayContent();
    Engine::SceneManager::Register("GameplayTest", [this, extra](Engine::Scene& scene) {
        // Boxes are placed by their centres, so each is shifted by half its thickness: the floor
        // centres at -1 to put its top at 0, the walls at -21 and 21 to put their faces at -20 and
        // 20.
        AddBox(scene, "Floor", {0, FLOOR_TOP - 1}, {200, 2}, "Floor", false);
        AddBox(scene, "LeftWall", {LEFT_WALL_FACE - 1, 30}, {2, 60}, "Wall", true);
        AddBox(scene, "RightWall", {RIGHT_WALL_FACE + 1, 30}, {2, 60}, "Wall", true);
        scene.CreateObject("Session")->AddComponent<TestSession>();
        Engine::Instantiate("FollowCamera");
        Engine::Instantiate("GameplayControls");
        if (extra) extra(scene);
    });
    Engine::SceneManager::LoadScene("GameplayTest");
    Engine::GameObject* p = Engine::Instantiate("LocalBunnyPlayer", nullptr,
                                                {0, FLOOR_TOP + PlayerTunables::ControllerHeight / 2 + 0.05f, 0});
    player = p->GetComponent<LocalBunnyPlayer>();
    // The session was created with the scene, before there was a player to link.
    Engine::FindObjectOfType<TestSession>()->Player = player;
    UntilGrounded();
}

GameplayWorld::~GameplayWorld() = default;

void GameplayWorld::Key(const char* name, bool down) {
    const auto key = Engine::KeyFromName(name);
    if (down)
        input->Input().Desktop().KeyDown(*key);
    else
        input->Input().Desktop().KeyUp(*key);
}

float GameplayWorld::FeetY() const { return Position().y - PlayerTunables::ControllerHeight / 2; }

// A frame runs before the first check, so a standing player still advances one step. Reaching the
// limit returns without a sign, so callers must check the outcome.
void GameplayWorld::UntilGrounded(int limit) {
    for (int i = 0; i < limit; ++i) {
        Frames(1);
        if (player->CharacterController->IsGrounded() && player->CurrentPlayerState == PlayerStateEnum::OnTheGround)
            return;
    }
}
} // namespace Pups::Testing
