#pragma once

#include <string>
#include <vector>

#include "level/LevelLinks.h"
#include "level/TransitionController.h"
#include "platform/art/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace KorvanSystem::KS {
class Dungeon;
}

namespace Pups {
class KorvanDungeonRenderer;
class LocalBunnyPlayer;

/// Moves the player between the rooms of a level (or to another scene):
/// exactly one room object is active, the one the player is in.
class LevelHandler : public Engine::Component {
public:
    static constexpr const char* SCENE_PREFIX = "SCENE:";

    std::string DefaultPortalName = "SpawnPoint";
    std::vector<Engine::Handle<Engine::GameObject>> Rooms;
    Engine::Handle<Engine::GameObject> ActiveRoom;
    Engine::Handle<Engine::GameObject> StartRoom;
    /// The run's session component (it implements ILevelSession); found in the scene when not set.
    Engine::Handle<Engine::Component> Session;
    Engine::Color CameraBackground = Engine::Color::FromHex("#1a1526");
    Engine::Handle<TransitionController> Transitions;

    /// Back to the start room's default arrival point.
    virtual void RestartLevel();
    /// Asks for a move; the rooms change when the transition covers the screen.
    virtual void GotoRoom(const std::string& RoomName, AnimTypeEnum Anim, const std::string& PortalName);
    /// After every room switch (the old room is null when none was active).
    virtual void OnChangeRoom(Engine::GameObject* oldRoom, Engine::GameObject* destRoom);

    ILevelSession* FindSession();

protected:
    void Start() override;

private:
    /// The portal's "Spawn" child when it has one, else the portal itself.
    static Engine::Vector3 ArrivalPoint(Engine::GameObject& portal);
    bool InRoom(const LocalBunnyPlayer& player) const;
    void SwitchRoom(Engine::Handle<Engine::GameObject> destination, Engine::Handle<Engine::GameObject> portal);
};

/// The level handler of a generated dungeon: starts the run once the
/// renderer announced the dungeon, and tells the dungeon object's
/// components about every room change.
class KorvanLevelHandler : public LevelHandler {
public:
    Engine::Handle<KorvanDungeonRenderer> DungeonRenderer;

    static const Engine::MessageTable& Messages();

    void OnKSDungeonReady(const KorvanSystem::KS::Dungeon* dungeon);
    void OnChangeRoom(Engine::GameObject* oldRoom, Engine::GameObject* destRoom) override;
};
} // namespace Pups
