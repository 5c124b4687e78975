/*
 * Polls the map button each frame and opens or closes the panel, whose active flag is the only
 * open state. Open takes a pause hold and a window stack entry together. Close and OnDestroy give
 * both back.
 */
#include "level/KorvanMinimapPanel.h"

#include "platform/core/GameObject.h"
#include "platform/input/GameInput.h"
#include "platform/picture/WindowStack.h"

namespace Pups {
bool KorvanMinimapPanel::IsOpen() const {
    const Engine::GameObject* panel = Panel.Get();
    return panel && panel->ActiveSelf();
}

void KorvanMinimapPanel::Open() {
    Engine::GameObject* panel = Panel.Get();
    if (!panel || IsOpen()) return;
    pause.Hold();
    // The callback holds a handle, not a bare pointer, so it does nothing once this component is
    // destroyed.
    Engine::WindowStack::Opened(*this, [self = Engine::Handle<KorvanMinimapPanel>(this)] {
        if (KorvanMinimapPanel* p = self.Get()) p->Close();
    });
    panel->SetActive(true);
}

void KorvanMinimapPanel::Close() {
    if (Engine::GameObject* panel = Panel.Get()) panel->SetActive(false);
    pause.Release();
    Engine::WindowStack::Closed(*this);
}

void KorvanMinimapPanel::Toggle() {
    if (IsOpen())
        Close();
    else if (!Engine::WindowStack::AnyOpen())
        // Over another window (the pause menu) the map would hide what Back closes next.
        Open();
}

void KorvanMinimapPanel::Update() {
    if (auto* input = Engine::GameInput::Current())
        if (input->Input().Desktop().WasPressed(Engine::DesktopButton::Map)) Toggle();
}

// Without this, destroying the component while open would leave the game paused.
void KorvanMinimapPanel::OnDestroy() {
    pause.Release();
    Engine::WindowStack::Closed(*this);
}
} // namespace Pups
