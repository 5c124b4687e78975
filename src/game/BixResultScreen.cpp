/*
 * Fills the result panel from the session when it is enabled, and makes sure a finished run is
 * recorded before either way out of it.
 */
#include "game/BixResultScreen.h"

#include "game/BixGameSession.h"
#include "game/BixGameSessionUI.h"
#include "game/GamePlayScene.h"
#include "online/VandrelFirebase.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/picture/PixelText.h"

namespace Pups {
void BixResultScreen::OnEnable() {
    const BixGameSession* session = Engine::FindObjectOfType<BixGameSession>();
    if (!session) return;
    // A win shows the run's own counts, a loss the total ones.
    const std::shared_ptr<StatisticsRef>& shown = session->HasWon ? session->GameStats : session->GameTotalStats;
    if (!shown) return;
    if (Engine::PixelText* apples = AppleLabel.Get()) apples->SetText(std::to_string(shown->Apple));
    if (Engine::PixelText* golden = GoldenAppleLabel.Get()) golden->SetText(std::to_string(shown->GoldenApple));
}

void BixResultScreen::GotoMenu() {
    if (VandrelFirebase* analytics = VandrelFirebase::Instance())
        analytics->LogEvent(VandrelFirebase::EVENT_LEVEL_END, VandrelFirebase::PARAMETER_SUCCESS, 0);
    // Leaving before the run was recorded would lose it.
    if (BixGameSessionUI* ui = Engine::FindObjectOfType<BixGameSessionUI>(); ui && ui->RecordRun()) return;
    BixGameSessionUI::LoadHome();
}

void BixResultScreen::Restart() {
    // Passes false because the gameplay scene is loaded next, not home.
    if (BixGameSessionUI* ui = Engine::FindObjectOfType<BixGameSessionUI>()) ui->RecordRun(false);
    // Recording keeps the session's root alive across scene changes, so the old session must be
    // destroyed explicitly before the new run.
    if (BixGameSession* session = Engine::FindObjectOfType<BixGameSession>()) Engine::Destroy(&session->Object());
    Engine::SceneManager::LoadScene(GAMEPLAY_SCENE);
}
} // namespace Pups
