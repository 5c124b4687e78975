/*
 * Shows a run while it is played and records it once it has ended. Update handles the pause and
 * back presses, while LateUpdate reads the session's state and shows a fixed label, the clock with
 * the counters, or the overlay followed by the record. RecordRun guards the record with a flag,
 * runs RecordSteps and then normally loads the home scene. The session object outlives that scene
 * change, because the next scene reads the result from it. RecordSteps depends on its order:
 * experience is added up before it is credited, and the profile is saved before the result is
 * queued.
 */
#include "game/BixGameSessionUI.h"

#include <cmath>
#include <cstdio>

#include "game/BixGameSession.h"
#include "game/GameManager.h"
#include "game/PauseMenu.h"
#include "gameplay/BixAnimator.h"
#include "gameplay/BixInputSystemButton.h"
#include "gameplay/GameBarCounter.h"
#include "gameplay/HealthBar.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "gameplay/SoundEmitter.h"
#include "level/KorvanDungeonGenerator.h"
#include "online/DateTime.h"
#include "online/VandrelApi.h"
#include "online/VandrelFirebase.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/device/Device.h"
#include "platform/input/GameInput.h"
#include "platform/picture/Image.h"
#include "platform/picture/PixelText.h"
#include "platform/picture/WindowStack.h"
#include "platform/store/SettingsStore.h"

namespace Pups {
std::function<void(int step)> BixGameSessionUI::AfterRecordStep;

namespace {
constexpr const char* TUTORIAL_KEY = "Tutorial";
// The three bonuses add up on the player: a won run with the door key and two opened cages gains
// 50 + 100 + 2 * 25 = 200.
constexpr std::int32_t DOOR_KEY_EXP = 50;
constexpr std::int32_t WIN_EXP = 100;
constexpr std::int32_t CAGE_EXP = 25;

// Two is a minimum width, not a limit: 7 gives "07" and 123 gives "123". The buffer has room for
// the longest value, 19 digits with a sign and the terminator.
std::string TwoDigits(long long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%02lld", value);
    return text;
}

std::string PlainNow() { return FormatPlainTime(DateTime::FromSystem(Engine::Time::UtcNow())); }
} // namespace

std::string FormatRunTime(double seconds) {
    // Not-a-number, infinity and negative values become 0 before the cast, since converting a
    // non-finite value to an integer is undefined. 3725.9 is cut to 3725, which splits into 1
    // hour, 3725 / 60 % 60 = 2 minutes and 5 seconds: "01:02:05".
    const long long total = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
    const long long hours = total / 3600, minutes = total / 60 % 60, rest = total % 60;
    const std::string minutesAndSeconds = TwoDigits(minutes) + ":" + TwoDigits(rest);
    return hours > 0 ? TwoDigits(hours) + ":" + minutesAndSeconds : minutesAndSeconds;
}

void BixGameSessionUI::Awake() {
    if (VandrelFirebase* analytics = VandrelFirebase::Instance()) analytics->SetCurrentScreen("Game");
    // A session linked beforehand is kept; the search only fills an empty handle.
    if (!Session.Get()) Session = Engine::FindObjectOfType<BixGameSession>();
}

// Called for its side effect: it fills the handle early, so later callers need not search.
void BixGameSessionUI::Start() { UnlockedPupScreenLink(); }

// The interface is not searched for directly; each component is tested with a cast until one
// implements it. A hit is kept in the handle. A miss leaves the handle empty, so the next call
// searches again, and the final cast of a null pointer gives null.
IUnlockedPupScreen* BixGameSessionUI::UnlockedPupScreenLink() {
    if (!UnlockedPupScreen.Get())
        for (Engine::Component* c : Engine::FindObjectsOfType<Engine::Component>(true))
            if (dynamic_cast<IUnlockedPupScreen*>(c)) {
                UnlockedPupScreen = c;
                break;
            }
    return dynamic_cast<IUnlockedPupScreen*>(UnlockedPupScreen.Get());
}

// The name is looked up among the build's scenes first, so the load is requested only for a scene
// that exists.
void BixGameSessionUI::LoadHome() {
    for (int i = 0; i < Engine::SceneManager::SceneCountInBuildSettings(); ++i)
        if (Engine::SceneManager::SceneNameAt(i) == HOME_SCENE) {
            Engine::SceneManager::LoadScene(HOME_SCENE);
            return;
        }
    // A build without the menus (tools, some tests): the run stays on its overlay.
    Engine::Log::Warning(std::string("No home scene ") + HOME_SCENE + " to go back to; the run stays here");
}

void BixGameSessionUI::RequestExit() { LoadHome(); }

void BixGameSessionUI::ExitGame() { LoadHome(); }

bool BixGameSessionUI::IsWinner() const {
    const BixGameSession* session = Session.Get();
    return session && session->HasWon;
}

bool BixGameSessionUI::OverlayShown() const {
    const Engine::GameObject* overlay = GameOverUI.Get();
    return overlay && overlay->ActiveSelf();
}

void BixGameSessionUI::OpenPauseMenu() {
    const BixGameSession* session = Session.Get();
    PauseMenu* menu = Pause.Get();
    if (!menu || !session || session->State != BixGameSession::StateEnum::Playing) return;
    // The overlay needs its own test because the player's death raises it while the state is still
    // Playing.
    if (Engine::WindowStack::AnyOpen() || OverlayShown()) return;
    menu->Open();
}

void BixGameSessionUI::Update() {
    // Keys and pad buttons of the windows in play; each press does one thing.
    Engine::GameInput* input = Engine::GameInput::Current();
    if (!input) return;
    const auto& desktop = input->Input().Desktop();
    const bool pause = desktop.WasPressed(Engine::DesktopButton::Pause);
    const bool back = desktop.WasPressed(Engine::DesktopButton::Back);
    // A press that closes a window is used up here. Without this return, the pause press that
    // closes the pause menu would go on to open it again. Back only closes windows, so with none
    // open it does nothing.
    if ((pause || back) && Engine::WindowStack::CloseTopmost()) return;
    if (pause) OpenPauseMenu();
}

void BixGameSessionUI::ShowTime(const std::string& text) {
    if (Engine::PixelText* label = FinishTimeLabelUI.Get()) label->SetText(text);
    if (Engine::PixelText* pauseLabel = PauseMenuFinishTimeLabelUI.Get()) pauseLabel->SetText(text);
}

void BixGameSessionUI::LateUpdate() {
    BixGameSession* session = Session.Get();
    if (!session) {
        ShowTime(LABEL_NO_SESSION);
        return;
    }
    switch (session->State) {
    case BixGameSession::StateEnum::Waiting: ShowTime(LABEL_WAITING); break;
    case BixGameSession::StateEnum::Playing: {
        const auto now = Engine::Time::UtcNow();
        // With an end time the clock counts down, without one it counts up from the start, so
        // "left" may hold elapsed time. An end 90 seconds ahead shows "01:30"; one already past
        // gives a negative value, which FormatRunTime shows as "00:00".
        const auto left = session->EndsAt ? *session->EndsAt - now : now - session->StartedAt;
        ShowTime(FormatRunTime(std::chrono::duration<double>(left).count()));
        UpdateInGameUI();
        break;
    }
    case BixGameSession::StateEnum::Finish:
        // The state stays Finish until the scene changes, so later frames must stop here.
        if (recorded) break;
        // A win or a time-out ends the run with the overlay down: show it first.
        if (!OverlayShown() && GameOverUI.Get()) {
            // Only an overlay raised here gets a start time. One raised by UpdateInGameUI at the
            // player's death has already been up, so it leaves overlayShownAt empty.
            ShowGameOver(session->HasWon);
            overlayShownAt = Engine::Time::RealtimeSinceStartup();
        }
        // An empty start time means there is nothing to wait for, and the run is recorded at once.
        // Otherwise an overlay raised at 10.0 is followed by the record from 12.0 on; the small
        // tolerance keeps a rounding error from costing another frame.
        if (!overlayShownAt || Engine::Time::RealtimeSinceStartup() - *overlayShownAt >= OVERLAY_SECONDS - 1e-6)
            RecordRun();
        break;
    }
}

void BixGameSessionUI::ShowGameOver(bool won) {
    if (SoundEmitter* music = GameOverMusicToPlayObject.Get()) {
        music->Source().SetClip(won ? GameOverMusicToPlayVictory : GameOverMusicToPlayDefeat);
        music->Source().SetLoop(false);
        music->Source().Play();
    }
    if (Engine::PixelText* label = GameOverLabel.Get()) label->SetText(won ? LABEL_VICTORY : LABEL_GAME_OVER);
    if (Engine::GameObject* overlay = GameOverUI.Get()) overlay->SetActive(true);
}

void BixGameSessionUI::UpdateInGameUI() {
    const BixGameSession* session = Session.Get();
    LocalBunnyPlayer* player = session ? session->CurrentPlayer.Get() : nullptr;
    if (!player) return;

    // The bar's link doubles as the "already set up" mark: the icon is set only on the frame in
    // which the bar receives its player.
    if (HealthBar* bar = PlayerHealthBar.Get(); bar && !bar->LinkedPlayer.Get()) {
        bar->SetPlayer(player);
        if (Engine::Image* icon = PlayerIcon.Get())
            if (player->BixAnimator && player->BixAnimator->Head) icon->Sprite = player->BixAnimator->Head->Icon;
    }

    const AbstractPowerUp* power = player->PowerUp;
    // Without a power-up, or with one that has no picture, this is null and clears the override on
    // the button.
    Engine::SpritePtr sprite = power ? power->ButtonImage : nullptr;
    if (Engine::Image* image = ActionButtonImage.Get()) image->OverrideSprite = sprite;
    // The count is shown only for limited ammunition; an amount at or above UNLIMITED_AMMO leaves
    // the text empty, as does having no power-up.
    if (Engine::PixelText* counter = ActionButtonCounter.Get())
        counter->SetText(power && power->Ammo < AbstractPowerUp::UNLIMITED_AMMO ? std::to_string(power->Ammo) : "");
    // Comparing with the last sprite limits the animation to the frame of a change, including a
    // change to none. Two power-ups sharing a picture do not trigger it.
    if (sprite != oldSprite) {
        if (Engine::Image* image = ActionButtonImage.Get())
            if (auto* button = image->GetComponent<BixInputSystemButton>()) button->BopAnimation();
        oldSprite = sprite;
    }

    if (GameBarCounter* apples = UIAppleCounter.Get()) apples->SetValue(player->Apple);
    if (GameBarCounter* golden = UIGoldenAppleCounter.Get()) golden->SetValue(player->GoldenApple);
    if (GameBarCounter* key = UIKeyCounter.Get())
        if (key->Object().ActiveSelf() != player->HasDoorKey) key->Object().SetActive(player->HasDoorKey);

    // This runs while the state is still Playing, so the overlay appears before the session
    // reaches Finish. Once it is up, the OverlayShown test keeps the jingle from starting over.
    if (player->IsDead() && !OverlayShown()) ShowGameOver(session->HasWon);
}

// True means that the record was attempted now, not that a result was stored: RecordSteps may stop
// early for a missing player or manager, or for a replayed tutorial, and the run still counts as
// recorded.
bool BixGameSessionUI::RecordRun(bool loadHome) {
    const BixGameSession* session = Session.Get();
    if (recorded || !session || session->State != BixGameSession::StateEnum::Finish) return false;
    // The scene change may come frames later; the record must not repeat.
    recorded = true;
    RecordSteps();
    if (loadHome) LoadHome();
    return true;
}

void BixGameSessionUI::Step(int number) {
    if (AfterRecordStep) AfterRecordStep(number);
}

// Relies on RecordRun having checked that the session exists and is finished. Up to step 4 only
// objects in memory change; what is stored comes after it, inside the batch.
void BixGameSessionUI::RecordSteps() {
    BixGameSession* session = Session.Get();
    LocalBunnyPlayer* player = session->CurrentPlayer.Get();
    GameManager* manager = GameManager::Singleton;

    // The home scene reads the finished run from the session.
    Engine::DontDestroyOnLoad(&session->Object().Root());
    Step(1);
    // Outside the branch for a win, so the key earns its experience in a lost run too.
    if (player && player->HasDoorKey) player->GainedExp += DOOR_KEY_EXP;
    Step(2);
    // Replaces a time limit's planned end, if there was one, with the moment of recording.
    session->EndsAt = Engine::Time::UtcNow();
    Step(3);
    if (!manager || !player) {
        Engine::Log::Warning(std::string("The run is not recorded: ") + (manager ? "no player" : "no game manager"));
        return;
    }
    Engine::SettingsStore& store = manager->Storage.Store();
    // A tutorial played with the flag already set earns nothing. Its session is destroyed so that
    // the home scene finds no carried-over run and shows no summary for it.
    if (session->IsTutorial && store.GetInt(TUTORIAL_KEY, 0) != 0) {
        Engine::Destroy(&session->Object().Root());
        Step(4);
        return;
    }
    Step(4);

    StorageDefinition& profile = manager->Storage;
    VandrelFirebase* analytics = VandrelFirebase::Instance();
    const bool won = session->HasWon;
    // Profile, queued requests and the tutorial flag reach the file together or not at all.
    Engine::SettingsStore::Batch batch(store);

    // Apples reach the profile only after a win. After a loss they still appear in the result
    // below, as a count of what was collected.
    if (won) {
        player->GainedExp += WIN_EXP;
        profile.MeleRosse += player->Apple;
        profile.MeleOro += player->GoldenApple;
        if (analytics) {
            analytics->LogEvent(VandrelFirebase::EVENT_EARN_VIRTUAL_CURRENCY,
                                {{VandrelFirebase::PARAMETER_VIRTUAL_CURRENCY_NAME, std::string("red apples")},
                                 {VandrelFirebase::PARAMETER_VALUE, player->Apple}});
            analytics->LogEvent(VandrelFirebase::EVENT_EARN_VIRTUAL_CURRENCY,
                                {{VandrelFirebase::PARAMETER_VIRTUAL_CURRENCY_NAME, std::string("golden apples")},
                                 {VandrelFirebase::PARAMETER_VALUE, player->GoldenApple}});
        }
    }
    Step(5);
    // Success is 1 for a win and 2 for a loss, the same pair GameState uses below.
    // BixResultScreen::GotoMenu logs this event with 0.
    if (analytics)
        analytics->LogEvent(VandrelFirebase::EVENT_LEVEL_END, VandrelFirebase::PARAMETER_SUCCESS, won ? 1 : 2);
    Step(6);

    VandrelApi& api = VandrelApi::Singleton();
    // Each entry earns experience and makes a request, even for a puppy unlocked in an earlier
    // run; only the profile link depends on what is already there.
    for (const std::int32_t index : player->UnlockedPuppies) {
        player->GainedExp += CAGE_EXP;
        const auto found = profile.PlayersPuppies.find(index);
        if (found != profile.PlayersPuppies.end()) {
            // A link that is already unlocked keeps its old UpdatedAt.
            if (found->second.Unlocked == 0) {
                Engine::Log::Message("Update puppy");
                found->second.Unlocked = 1;
                found->second.UpdatedAt = PlainNow();
            }
        } else {
            Engine::Log::Message("Added new puppy");
            VDPuppyLink link;
            link.Id = 0;
            link.CreatedAt = PlainNow();
            link.UpdatedAt = link.CreatedAt;
            link.Unlocked = 1;
            link.IdPlayer = Engine::Device::UniqueIdentifier();
            link.IdPuppy = index;
            profile.PlayersPuppies.emplace(index, std::move(link));
        }
        api.RequestUnlockPuppy(index, 1, 0);
    }
    Step(7);

    profile.TotalGames += 1;
    if (won)
        profile.TotalWin += 1;
    else
        profile.TotalLose += 1;
    Step(8);

    // Starts as the player's own index, so a puppy that is not in the roster still has an id in
    // the result.
    std::int32_t puppyId = player->PlayerIndex;
    if (const auto registered = manager->Puppies.find(player->PlayerIndex); registered != manager->Puppies.end()) {
        puppyId = registered->second.ServerIndex();
        // Must come after the cage loop: by now GainedExp holds the key, win and cage bonuses, and
        // crediting it earlier would lose the later ones. A puppy without a profile link is not
        // given one here.
        if (const auto link = profile.PlayersPuppies.find(puppyId); link != profile.PlayersPuppies.end())
            link->second.AddExp(player->GainedExp);
    } else {
        Engine::Log::Warning("The run's puppy " + std::to_string(player->PlayerIndex) +
                             " is not in the roster: its experience is not added");
    }
    Step(9);

    // Placed after the last change to the profile's fields, so the saved profile includes the
    // totals and the experience.
    profile.Save();
    Step(10);

    const std::string sceneName = Engine::SceneManager::GetActiveScene().Name();
    // Judged by the scene's name, whereas the early return above goes by the session's IsTutorial.
    const bool tutorialScene = sceneName.find("Tutorial") != std::string::npos;
    GameResultHistory result;
    result.Apple = player->Apple;
    result.GoldenApple = player->GoldenApple;
    result.PuppyId = puppyId;
    result.Tag = "RESULT";
    result.GameState = won ? 1 : 2;
    if (tutorialScene) {
        result.LevelSeed = "Tutorial";
    } else if (const auto* front = Engine::FindObjectOfType<KorvanDungeonGenerator>()) {
        result.LevelSeed = std::to_string(front->LastSeed);
    } else {
        Engine::Log::Warning("The run's dungeon generator is gone: its seed is recorded as 0");
        result.LevelSeed = "0";
    }
    // The cast drops the fraction: 83.9 seconds are recorded as 83.
    result.GameTime = static_cast<std::int32_t>(session->RealGameplayTime);
    result.GameStartsAt = FormatPlainTime(DateTime::FromSystem(session->StartedAt));
    result.GameEndsAt = PlainNow();
    result.GainedExp = player->GainedExp;
    api.SendGameResult(result);
    Step(11);

    if (tutorialScene && analytics) analytics->LogEvent(VandrelFirebase::EVENT_TUTORIAL_COMPLETE);
    Step(12);
    // Set after any run that gets this far, not just a tutorial; a tutorial finished later then
    // takes the early return above.
    store.SetInt(TUTORIAL_KEY, 1);
    Step(13);
    if (!batch.Commit()) Engine::Log::Warning("The run's record could not be stored yet; it is kept for the next save");
    Step(14);
}

// A widget that is not linked leaves its field at the default, so an empty text can mean a missing
// label.
std::optional<Pups::HudSnapshot> BixGameSessionUI::HudSnapshot() {
    BixGameSessionUI* ui = Engine::FindObjectOfType<BixGameSessionUI>();
    if (!ui) return std::nullopt;
    Pups::HudSnapshot shot;
    if (const Engine::PixelText* time = ui->FinishTimeLabelUI.Get()) shot.time = time->GetText();
    if (const GameBarCounter* apples = ui->UIAppleCounter.Get()) shot.apples = apples->Shown();
    if (const GameBarCounter* golden = ui->UIGoldenAppleCounter.Get()) shot.golden_apples = golden->Shown();
    // Asks for visibility through the parents too, unlike the HUD's own update, which compares the
    // object's own switch. A key under a hidden parent therefore reads as not shown.
    if (const GameBarCounter* key = ui->UIKeyCounter.Get()) shot.key = key->Object().ActiveInHierarchy();
    if (const HealthBar* bar = ui->PlayerHealthBar.Get())
        for (const auto& heart : bar->Hearts)
            if (const HealthIcon* icon = heart.Get(); icon && icon->IsFilled && icon->Object().ActiveInHierarchy())
                ++shot.hearts;
    return shot;
}
} // namespace Pups
