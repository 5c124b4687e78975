/*
 * Fills the end-of-run screen from a provider object and passes its button presses back to that
 * provider. Start reads the result, experience, apple counts and time through Manager, and the
 * button methods forward to the same pointer. GameEndGameSummaryController answers those calls
 * from the BixGameSession that Awake stores and from the GameManager singleton. Awake therefore
 * has to run before Start reads the figures, and the session has to stay alive until then, because
 * RemoveSession destroys it and later reads fall back to zero or false.
 */
#include "screens/EndGameSummaryController.h"

#include <cmath>
#include <cstdio>

#include "game/BixGameSession.h"
#include "game/GameManager.h"
#include "online/VandrelFirebase.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/picture/PixelText.h"
#include "screens/UIBarController.h"
#include "screens/UIPuppyButtonController.h"

namespace Pups {

void EndGameSummaryController::OnEnable() {
    if (VandrelFirebase* analytics = VandrelFirebase::Instance())
        analytics->SetCurrentScreenFromController("EndGameSummaryController");
}

// Keeps a Manager that is already set; otherwise the first component on this object that
// implements IController is taken. With no provider it logs a warning and returns before touching
// any label, and the button methods below then do nothing.
void EndGameSummaryController::Start() {
    if (!Manager)
        for (Engine::Component* c : Object().Components())
            if (auto* provider = dynamic_cast<IController*>(c)) {
                Manager = provider;
                break;
            }
    if (!Manager) {
        Engine::Log::Warning("End-of-run summary without a provider on " + Object().Name());
        return;
    }
    const bool victory = Manager->Victory();
    // Exactly one outcome applies: a win hides the game-over label and shows the victory one, a
    // loss does the reverse. Either label may be unassigned.
    if (Engine::GameObject* label = LabelEndGameOver.Get()) label->SetActive(!victory);
    if (Engine::GameObject* label = LabelEndVictory.Get()) label->SetActive(victory);
    if (Manager->IsFromTutorial()) OnTutorial.Invoke();

    const std::int32_t start = Manager->ExpIniziale();
    Engine::Log::Message("Manager.ExpIniziale: " + std::to_string(start));
    if (UIPuppyButtonController* button = PuppySelected.Get()) {
        button->SetPuppy(Manager->CurrentPuppy());
        button->Refresh();
        if (UIBarController* bar = button->BarExp.Get()) bar->SetBaseValue(start);
    }
    if (Engine::PixelText* t = MeleRosse.Get()) t->SetText(std::to_string(Manager->NumeroMeleRosse()));
    if (Engine::PixelText* t = MeleOro.Get()) t->SetText(std::to_string(Manager->NumeroMeleOro()));
    if (Engine::PixelText* t = TotalTime.Get()) t->SetText(FormatRunTime(Manager->TotalTimeInSeconds()));
}

void EndGameSummaryController::NewGame() {
    if (Manager) Manager->NewGame();
}
void EndGameSummaryController::NextScreen() {
    if (Manager) Manager->NextScreen();
}
void EndGameSummaryController::Bookmark() {
    if (Manager) Manager->Bookmark();
}
void EndGameSummaryController::ShareMap() {
    if (Manager) Manager->ShareMap();
}
void EndGameSummaryController::WatchAD() {
    if (Manager) Manager->WatchAD();
}

// Sessions already being destroyed are skipped, so the figures don't come from one that is on its
// way out. If none qualifies, session keeps its previous value.
void GameEndGameSummaryController::Awake() {
    for (BixGameSession* s : Engine::FindObjectsOfType<BixGameSession>(true))
        if (!s->IsDestroying()) {
            session = s;
            break;
        }
}

std::int32_t GameEndGameSummaryController::Index() const {
    return GameManager::Singleton ? GameManager::Singleton->CurrentCharacter() : 0;
}

// The result points into GameManager's own Puppies map, so callers must not keep it past that
// entry's lifetime. It is null without a GameManager or when the current index has no entry.
const IPuppyInformation* GameEndGameSummaryController::CurrentPuppy() const {
    if (!GameManager::Singleton) return nullptr;
    const auto& puppies = GameManager::Singleton->Puppies;
    const auto found = puppies.find(Index());
    return found == puppies.end() ? nullptr : &found->second;
}

// A missing session or missing GameStats reads as 0, which callers can't tell from a real zero.
// The two apple counts follow the same rule.
std::int32_t GameEndGameSummaryController::ExpIniziale() const {
    const BixGameSession* s = session.Get();
    return s && s->GameStats ? s->GameStats->ExpIniziale : 0;
}
std::int32_t GameEndGameSummaryController::NumeroMeleRosse() const {
    const BixGameSession* s = session.Get();
    return s && s->GameStats ? s->GameStats->Apple : 0;
}
std::int32_t GameEndGameSummaryController::NumeroMeleOro() const {
    const BixGameSession* s = session.Get();
    return s && s->GameStats ? s->GameStats->GoldenApple : 0;
}
double GameEndGameSummaryController::TotalTimeInSeconds() const {
    const BixGameSession* s = session.Get();
    // Drops the fraction instead of rounding, so 125.9 seconds becomes 125.
    return s ? std::trunc(static_cast<double>(s->RealGameplayTime)) : 0.0;
}
// Without a session this is false, so Start shows the run as lost.
bool GameEndGameSummaryController::Victory() const {
    const BixGameSession* s = session.Get();
    return s && s->HasWon;
}
bool GameEndGameSummaryController::IsFromTutorial() const {
    const BixGameSession* s = session.Get();
    return s && s->IsTutorial;
}

// Clearing the reference makes a repeated call harmless, as when NewGame has removed the session
// and OnDisable runs afterwards.
void GameEndGameSummaryController::RemoveSession() {
    if (BixGameSession* s = session.Get(); s && !s->IsDestroying()) Engine::Destroy(&s->Object());
    session = {};
}

void GameEndGameSummaryController::NewGame() {
    Engine::Log::Message("New Game");
    RemoveSession();
    Engine::SceneManager::LoadScene(GameScene);
}

// Leaves the session alone here; its removal is up to OnDisable.
void GameEndGameSummaryController::NextScreen() {
    Engine::Log::Message("Main Menu");
    Object().SetActive(false);
    if (Engine::GameObject* next = NextScreenObject.Get()) next->SetActive(true);
}

void GameEndGameSummaryController::Bookmark() { Engine::Log::Message("Bookmark"); }
void GameEndGameSummaryController::ShareMap() { Engine::Log::Message("Share"); }
void GameEndGameSummaryController::WatchAD() { Engine::Log::Message("Watch ad"); }

void GameEndGameSummaryController::OnDisable() { RemoveSession(); }

} // namespace Pups
