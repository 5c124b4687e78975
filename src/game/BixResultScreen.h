#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace Engine {
class PixelText;
}

namespace Pups {
/// The result panel on the game-over overlay: the run's apples and two ways on.
class BixResultScreen : public Engine::Component {
public:
    Engine::Handle<Engine::PixelText> GoldenAppleLabel;
    Engine::Handle<Engine::PixelText> AppleLabel;

    /// Back to the home scene (the run is recorded first when it was not yet).
    void GotoMenu();
    /// A new run in a new dungeon (the finished one is recorded first).
    void Restart();

protected:
    void OnEnable() override;
};
} // namespace Pups
