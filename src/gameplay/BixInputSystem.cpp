#include "gameplay/BixInputSystem.h"

#include <algorithm>

#include "gameplay/BixInputSystemButton.h"
#include "gameplay/GameplayLinks.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "gameplay/MobileStick.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/GameInput.h"
#include "platform/picture/Graphic.h"
#include "platform/picture/RectTransform.h"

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

void BixInputSystem::ShowControlsForTheLastInput() {
    if (auto* input = Engine::GameInput::Current()) {
        const Engine::DesktopControls& desktop = input->Input().Desktop();
        const Engine::Vector2 stick = desktop.Stick();
        bool keys = !desktop.KeysDown().empty() || stick.x != 0 || stick.y != 0;
        for (auto button : {Engine::DesktopButton::Jump, Engine::DesktopButton::Action, Engine::DesktopButton::Pause,
                            Engine::DesktopButton::Map, Engine::DesktopButton::Back})
            keys = keys || desktop.IsHeld(button);
        if (!input->ReferenceTouches().empty())
            controlsShown = true;
        else if (keys && HideWhileKeysDrive)
            controlsShown = false;
    }
    // A quick fade, on real time: the controls come back at once even in a pause.
    constexpr float FADE_SECONDS = 0.25f;
    const float step = Engine::Time::UnscaledDeltaTime() / FADE_SECONDS;
    fade = controlsShown ? std::min(1.0f, fade + step) : std::max(0.0f, fade - step);
    // The controls' pictures are made with them; only a change needs passing on.
    if (fade == appliedFade) return;
    appliedFade = fade;
    // The stick's pictures only: the stick itself sits on the HUD's root, and the
    // hearts, counters and time stay shown whatever drives the game.
    Engine::Component* stickPicture = nullptr;
    if (MobileStick* stick = MoveStick.Get()) stickPicture = stick->Background.Get();
    for (Engine::Component* control : {stickPicture, static_cast<Engine::Component*>(UIJumpButton.Get()),
                                       static_cast<Engine::Component*>(UIActionButton.Get())})
        if (control)
            for (Engine::Graphic* g : control->Object().GetComponentsInChildren<Engine::Graphic>(true)) g->Fade = fade;
}

void BixInputSystem::Update() {
    ShowControlsForTheLastInput();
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
