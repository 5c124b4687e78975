#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Time.h"

namespace Engine {
class PixelText;
}

namespace Pups {
/// A window over the game, shown by activating its object and hidden by
/// deactivating it.
class ToggableWindow : public Engine::Component {
public:
    void Toggle();
    void Open();
    void Close();
    bool IsOpen() const;
};

/// The pause window: while it is shown the game stands still (through a pause
/// hold of its own, so another pausing window keeps the game paused after this
/// one closes) and it shows the run's apples as the HUD counts them.
class PauseMenu : public ToggableWindow {
public:
    Engine::Handle<Engine::PixelText> SrcMele;
    Engine::Handle<Engine::PixelText> DestMele;
    Engine::Handle<Engine::PixelText> SrcMeleOro;
    Engine::Handle<Engine::PixelText> DestMeleOro;

    bool HoldsPause() const { return pause.Held(); }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Engine::PauseHold pause;
};
} // namespace Pups
