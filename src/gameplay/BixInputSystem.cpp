#include "gameplay/BixInputSystem.h"

#include "gameplay/BixInputSystemButton.h"
#include "gameplay/GameplayLinks.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "gameplay/MobileStick.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"

namespace Pups {
void BixInputSystem::Start() {
    FindSession();
    for (auto* button : {UIJumpButton.Get(), UIActionButton.Get()})
        if (button)
            button->OnButtonState.AddListener(this, [this](BixInputSystemButton::ButtonState) { ButtonUpdated(); });
}

void BixInputSystem::OnEnable() {
    // Every reader of the step (the player, doors that want a press) has
    // seen the press once the step's components and physics are done.
    stepHook = Engine::Runtime::Current().AddFixedStepHook([this](float) {
        JumpButton = false;
        ActionButton = false;
    });
}

void BixInputSystem::OnDisable() {
    if (stepHook) Engine::Runtime::Current().RemoveHook(stepHook);
    stepHook = 0;
}

void BixInputSystem::ButtonUpdated() {
    auto pressed = [](const Engine::Handle<BixInputSystemButton>& button) {
        auto* b = button.Get();
        return b && b->CurrentButtonState == BixInputSystemButton::ButtonState::Pressed;
    };
    // Only a press sets them; the button's later states leave a press that
    // no step has taken yet alone.
    JumpButton = JumpButton || pressed(UIJumpButton);
    ActionButton = ActionButton || pressed(UIActionButton);
}

IGameSession* BixInputSystem::FindSession() {
    if (auto* c = Session.Get()) return dynamic_cast<IGameSession*>(c);
    for (auto* s : Engine::FindObjectsOfType<IGameSession>())
        if (auto* c = dynamic_cast<Engine::Component*>(s)) {
            Session = c;
            return s;
        }
    return nullptr;
}

void BixInputSystem::Update() {
    // The session may come after the controls; look again until it is there.
    IGameSession* session = FindSession();
    if (!session) return;
    auto* action = UIActionButton.Get();
    if (!action) return;
    LocalBunnyPlayer* player = session->SessionPlayer();
    action->Cooldown = player && !player->PowerUp ? 0.0f : 1.0f;
}

Engine::Vector2 BixInputSystem::MoveDirection() const {
    auto* stick = MoveStick.Get();
    return stick ? stick->currentInput : Engine::Vector2{};
}
} // namespace Pups
