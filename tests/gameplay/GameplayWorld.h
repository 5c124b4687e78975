#pragma once

// A small headless room with the real engine and physics: a floor, two
// grippable side walls, the controls canvas and the player template.

#include <functional>
#include <memory>
#include <string>

#include "gameplay/GameplayLinks.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "platform/core/Engine.h"
#include "platform/input/GameInput.h"
#include "platform/physics/Physics.h"

namespace Pups::Testing {
/// A dungeon tile as the grip sees it.
class TestTile : public Engine::Component, public IDungeonTileSurface {
public:
    std::string Type = "Wall";
    bool Grippable = true;
    const std::string& SurfaceTileType() const override { return Type; }
    bool SurfaceGrippable() const override { return Grippable; }
};

/// Stands in for the game session.
class TestSession : public Engine::Component, public IGameSession {
public:
    Engine::Handle<LocalBunnyPlayer> Player;
    LocalBunnyPlayer* SessionPlayer() const override { return Player.Get(); }
};

/// Remembers the messages an attacker or killer receives.
class MessageRecorder : public Engine::Component {
public:
    int Attacks = 0;
    int Kills = 0;
    static const Engine::MessageTable& Messages();
    void OnMakeAttack(const Engine::MessageArg&) { ++Attacks; }
    void OnKillSomething(const Engine::MessageArg&) { ++Kills; }
};

constexpr float FLOOR_TOP = 0;
constexpr float LEFT_WALL_FACE = -20;
constexpr float RIGHT_WALL_FACE = 20;

class GameplayWorld {
public:
    /// `extra` adds objects to the scene after the room is built.
    explicit GameplayWorld(std::function<void(Engine::Scene&)> extra = {});
    ~GameplayWorld();

    Engine::Runtime runtime;
    std::unique_ptr<Engine::GameInput> input;
    LocalBunnyPlayer* player = nullptr;

    /// A "World" tile box of the given dungeon tile type.
    static Engine::GameObject* AddBox(Engine::Scene& scene, const std::string& name, Engine::Vector2 center,
                                      Engine::Vector2 size, const std::string& tileType, bool grippable);

    /// Runs frames of one physics step each.
    void Frames(int n) { runtime.RunFrames(n, Engine::Time::FixedDeltaTime()); }
    void Key(const char* name, bool down);
    /// Runs frames until the player stands on the floor again (at most `limit`).
    void UntilGrounded(int limit = 400);
    float FeetY() const;
    Engine::Vector3 Position() const { return player->GetTransform().Position(); }
};
} // namespace Pups::Testing
