#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Time.h"

namespace Pups {
/// Shows and hides the minimap panel: the map key or pad button, or the map
/// button on screen, toggle it. While shown it stops the game and sits on
/// the window stack, so Back closes it. Lives on an object that stays
/// active while the panel is hidden.
class KorvanMinimapPanel : public Engine::Component {
public:
    /// The panel object, named "MinimapPanel" and tagged "Screen".
    Engine::Handle<Engine::GameObject> Panel;

    void Open();
    void Close();
    void Toggle();
    bool IsOpen() const;

protected:
    void Update() override;
    void OnDestroy() override;

private:
    Engine::PauseHold pause;
};
} // namespace Pups
