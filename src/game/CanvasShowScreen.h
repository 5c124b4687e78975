#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace Engine {
class GameObject;
}

namespace Pups {
class BixGameSession;

/// Picks the home scene's first screen: the summary of a run carried over
/// (won or lost), else the starter choice for a player without a starter,
/// else home. A slot left unset is skipped.
class CanvasShowScreen : public Engine::Component {
public:
    Engine::Handle<Engine::GameObject> VictoryScreen, DefeatScreen, HomeScreen, SelectStarterScreen;

    /// The run carried over from the gameplay scene, or null.
    static BixGameSession* CarriedSession();

protected:
    void OnEnable() override;
};
} // namespace Pups
