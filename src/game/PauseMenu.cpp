/*
 * Opens and closes windows by switching their object on and off; the pause menu hangs its work on
 * that, holding the pause and its window-stack entry from OnEnable to OnDisable.
 */
#include "game/PauseMenu.h"

#include "platform/core/GameObject.h"
#include "platform/picture/PixelText.h"
#include "platform/picture/WindowStack.h"

namespace Pups {
void ToggableWindow::Toggle() {
    if (IsOpen())
        Close();
    else
        Open();
}

void ToggableWindow::Open() { Object().SetActive(true); }

void ToggableWindow::Close() { Object().SetActive(false); }

// A window under an inactive parent counts as closed, even if it is switched on itself.
bool ToggableWindow::IsOpen() const { return Object().ActiveInHierarchy(); }

void PauseMenu::OnEnable() {
    pause.Hold();
    Engine::Handle<PauseMenu> self(this);
    Engine::WindowStack::Opened(*this, [self] {
        if (PauseMenu* menu = self.Get()) menu->Close();
    });
    const auto copy = [](const Engine::Handle<Engine::PixelText>& from, const Engine::Handle<Engine::PixelText>& to) {
        if (from.Get() && to.Get()) to.Get()->SetText(from.Get()->GetText());
    };
    copy(SrcMele, DestMele);
    copy(SrcMeleOro, DestMeleOro);
}

void PauseMenu::OnDisable() {
    pause.Release();
    Engine::WindowStack::Closed(*this);
}
} // namespace Pups
