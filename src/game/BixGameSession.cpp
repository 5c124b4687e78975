/*
 * Runs one game session from start to finish and carries the player over to the next scene.
 * StartGame sets up the player, the clock and the level, then sets State to Playing; from there
 * FixedUpdate checks each step for a timeout or a death and ends the run through FinishGame.
 * SaveStateForNextLoading parks the player and the clock in static members, and the next StartGame
 * takes them from there instead of making a new player.
 */
#include "game/BixGameSession.h"

#include "game/CharactersDatabase.h"
#include "game/GameManager.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "level/LevelHandler.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Templates.h"
#include "platform/core/Time.h"

namespace Pups {
Engine::Handle<Engine::GameObject> BixGameSession::SavedCurrentPlayer;
std::unique_ptr<SaveStateBag> BixGameSession::SavedState;
std::optional<std::chrono::milliseconds> BixGameSession::RunTimeLimit;

namespace {
// The player template when the scene gives no database.
constexpr const char* DEFAULT_PLAYER_TEMPLATE = "LocalBunnyPlayer";
} // namespace

const Engine::MessageTable& BixGameSession::Messages() {
    static const auto table = Engine::MessageTable::Of<BixGameSession>({
        {"StartGame", &BixGameSession::StartGame},
    });
    return table;
}

void BixGameSession::Awake() {
    if (AutoStart) Invoke("StartGame", 1.0f);
}

LocalBunnyPlayer* BixGameSession::SessionPlayer() const { return CurrentPlayer.Get(); }

Pups::LevelHandler* BixGameSession::SessionLevelHandler() const { return LevelHandler.Get(); }

void BixGameSession::StartGame() {
    GameTotalStats = std::make_shared<StatisticsRef>();
    LevelHandler = Engine::FindObjectOfType<Pups::LevelHandler>();
    StartedAt = Engine::Time::UtcNow();

    if (!SavedCurrentPlayer.Get()) {
        // The scene's own database wins, then the roster of the GameManager, then the default; an
        // empty PlayerPrefab counts as not set.
        std::string prefab = DEFAULT_PLAYER_TEMPLATE;
        if (GameDatabase && !GameDatabase->PlayerPrefab.empty())
            prefab = GameDatabase->PlayerPrefab;
        else if (GameManager::Singleton && GameManager::Singleton->CharactersRoster &&
                 !GameManager::Singleton->CharactersRoster->PlayerPrefab.empty())
            prefab = GameManager::Singleton->CharactersRoster->PlayerPrefab;
        Engine::GameObject* made = Engine::Instantiate(prefab);
        LocalBunnyPlayer* player = made ? made->GetComponent<LocalBunnyPlayer>() : nullptr;
        if (!player) {
            Engine::Log::Error("StartGame: the template " + prefab + " makes no LocalBunnyPlayer");
            return;
        }
        CurrentPlayer = player;
        player->ApplyAspect();
    } else {
        Engine::Log::Message("loading from SavedCurrentPlayer");
        Engine::GameObject* saved = SavedCurrentPlayer.Get();
        // Through a parent of this scene, then back to a root of it.
        saved->SetParent(&Object());
        saved->SetParent(nullptr);
        saved->SetActive(true);
        LocalBunnyPlayer* player = saved->GetComponent<LocalBunnyPlayer>();
        CurrentPlayer = player;
        if (player) player->Restart();
        // Replaces the StartedAt taken above, so the run keeps counting from its first scene.
        if (SavedState) {
            StartedAt = SavedState->StartedAt;
            EndsAt = SavedState->EndsAt;
            RealGameplayTime = SavedState->RealGameplayTime;
        }
        // Cleared so that a later StartGame without a new save makes a fresh player.
        SavedCurrentPlayer = {};
        SavedState.reset();
    }

    // Comes after the restore, so the limit covers the whole run: with a limit of ten minutes and
    // a second scene entered at minute four, the end stays at minute ten, not fourteen. It
    // overrides a saved EndsAt.
    if (RunTimeLimit) EndsAt = StartedAt + *RunTimeLimit;
    if (Pups::LevelHandler* handler = LevelHandler.Get())
        handler->RestartLevel();
    else
        Engine::Log::Warning("StartGame: no level handler in the scene");
    State = StateEnum::Playing;
}

void BixGameSession::FinishGame(bool hasWon, std::shared_ptr<StatisticsRef> gameStats) {
    // A lost tutorial reloads the scene at once, with no Finish state and no stored statistics.
    if (IsTutorial && !hasWon) {
        ResetGame();
        return;
    }
    State = StateEnum::Finish;
    GameStats = std::move(gameStats);
    HasWon = hasWon;
}

namespace {
std::shared_ptr<StatisticsRef> StatsOf(const LocalBunnyPlayer* player) {
    // Without a player the caller still gets an object, with the fields as StatisticsRef sets
    // them, never null.
    auto stats = std::make_shared<StatisticsRef>();
    if (player) {
        stats->Apple = player->Apple;
        stats->GoldenApple = player->GoldenApple;
        stats->ExpIniziale = player->StartExp;
    }
    return stats;
}
} // namespace

std::shared_ptr<StatisticsRef> BixGameSession::StatsFromPlayer() const { return StatsOf(CurrentPlayer.Get()); }

void BixGameSession::PlayerHasWon(LocalBunnyPlayer* Player) { FinishGame(true, StatsOf(Player)); }

void BixGameSession::ResetGame() { Engine::SceneManager::LoadScene(Engine::SceneManager::GetActiveScene().Name()); }

void BixGameSession::SaveStateForNextLoading() {
    Engine::Log::Message("Session state saved!");
    SavedState = std::make_unique<SaveStateBag>();
    SavedState->EndsAt = EndsAt;
    SavedState->StartedAt = StartedAt;
    SavedState->RealGameplayTime = RealGameplayTime;
    LocalBunnyPlayer* player = CurrentPlayer.Get();
    if (!player) return;
    Engine::GameObject& object = player->Object();
    // Detached first, so that Root() below is the player itself and no former parent is kept along
    // with it.
    object.SetParent(nullptr);
    Engine::DontDestroyOnLoad(&object.Root());
    object.SetName("SavedPlayer");
    object.SetActive(false);
    SavedCurrentPlayer = &object;
}

// Counts in every state, including before the start and after the finish.
void BixGameSession::Update() { RealGameplayTime += Engine::Time::DeltaTime(); }

void BixGameSession::FixedUpdate() {
    switch (State) {
    case StateEnum::Waiting: UpdateWaiting(); break;
    case StateEnum::Playing: UpdatePlaying(); break;
    case StateEnum::Finish: UpdateFinishing(); break;
    }
}

void BixGameSession::UpdatePlaying() {
    // Tested before the death countdown, so a timeout ends the run even while one is going.
    if (EndsAt && Engine::Time::UtcNow() >= *EndsAt) {
        FinishGame(false, StatsFromPlayer());
        return;
    }
    // Once set, isClosing keeps the countdown going without looking at the player again.
    if (!isClosing) {
        const LocalBunnyPlayer* player = CurrentPlayer.Get();
        if (!player || !player->IsDead()) return;
        closeInSec = DEATH_COUNTDOWN;
        isClosing = true;
    }
    // Finishes once: with 1 second left and steps of 0.25 the fourth step reaches 0, and later
    // steps fail this test.
    if (closeInSec > 0) {
        closeInSec -= Engine::Time::FixedDeltaTime();
        if (closeInSec <= 0) FinishGame(false, StatsFromPlayer());
    }
}
} // namespace Pups
