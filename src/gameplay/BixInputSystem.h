#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace Pups {
class BixInputSystemButton;
class IGameSession;
class MobileStick;

/// The controls the player reads: the stick and the jump and action buttons.
class BixInputSystem : public Engine::Component {
public:
    /// The game session's component (it implements IGameSession); found in the scene.
    Engine::Handle<Engine::Component> Session;
    Engine::Handle<MobileStick> MoveStick;
    Engine::Handle<BixInputSystemButton> UIJumpButton;
    Engine::Handle<BixInputSystemButton> UIActionButton;
    bool JumpButton = false;
    bool ActionButton = false;

    Engine::Vector2 MoveDirection() const;
    void ButtonUpdated();
    IGameSession* FindSession();

protected:
    void Start() override;
    void Update() override;
};
} // namespace Pups
