#include "gameplay/BixInputSystem.h"

#include "gameplay/BixInputSystemButton.h"
#include "gameplay/GameplayLinks.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "gameplay/MobileStick.h"
#include "platform/core/Scene.h"

namespace Pups {
void BixInputSystem::Start() {
    FindSession();
    for (auto* button : {UIJumpButton.Get(), UIActionButton.Get()})
        if (button)
            button->OnButtonState.AddListener(this, [this](BixInputSystemButton::ButtonState) { ButtonUpdated(); });
}

void BixInputSystem::ButtonUpdated() {
    auto* jump = UIJumpButton.Get();
    auto* action = UIActionButton.Get();
    JumpButton = jump && jump->CurrentButtonState == BixInputSystemButton::ButtonState::Pressed;
    ActionButton = action && action->CurrentButtonState == BixInputSystemButton::ButtonState::Pressed;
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
