/*
 * Chooses the first screen by checking for a carried-over session, then for a missing starter, and
 * falls back to home.
 */
#include "game/CanvasShowScreen.h"

#include "game/BixGameSession.h"
#include "game/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace Pups {

BixGameSession* CanvasShowScreen::CarriedSession() {
    // A session being destroyed is passed over, such as that of a replayed tutorial, which must
    // not bring up a summary.
    for (BixGameSession* session : Engine::FindObjectsOfType<BixGameSession>(true))
        if (!session->IsDestroying()) return session;
    return nullptr;
}

void CanvasShowScreen::OnEnable() {
    auto show = [](const Engine::Handle<Engine::GameObject>& slot, bool shown) {
        if (Engine::GameObject* screen = slot.Get()) screen->SetActive(shown);
    };
    if (const BixGameSession* session = CarriedSession()) {
        show(HomeScreen, false);
        show(session->HasWon ? VictoryScreen : DefeatScreen, true);
        return;
    }
    const bool hasStarter = GameManager::Singleton && GameManager::Singleton->Storage.PlayerHasStarter();
    // Without a starter screen to show, a player lacking a starter goes to home instead of an
    // empty canvas.
    if (!hasStarter && SelectStarterScreen.Get()) {
        show(SelectStarterScreen, true);
        show(HomeScreen, false);
        return;
    }
    show(HomeScreen, true);
}

} // namespace Pups
