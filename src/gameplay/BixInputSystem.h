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
    /// A press of the button, held from the frame it goes down until the end
    /// of the next physics step: frames and steps do not keep time together
    /// (60 against 50 a second), so a press that lasted one frame would be
    /// lost in a frame without a step and seen twice in a frame with two.
    bool JumpButton = false;
    bool ActionButton = false;

    /// On a desktop the stick and buttons cover the room: they fade out
    /// while keys or a pad drive the game and are back at the first touch or
    /// click (which they take at once: faded, they still catch pointers).
    bool HideWhileKeysDrive = true;
    bool ControlsShown() const { return controlsShown; }

    Engine::Vector2 MoveDirection() const;
    void ButtonUpdated();
    IGameSession* FindSession();

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void ShowControlsForTheLastInput();

    int stepHook = 0;
    bool controlsShown = true;
    float fade = 1;
    float appliedFade = -1;
};
} // namespace Pups
