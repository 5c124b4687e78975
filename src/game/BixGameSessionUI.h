#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/picture/Sprite.h"

namespace Engine {
class AudioSource;
class GameObject;
class Image;
class PixelText;
} // namespace Engine

namespace Pups {
class BixGameSession;
class GameBarCounter;
class HealthBar;
class IUnlockedPupScreen;
class SoundEmitter;
class PauseMenu;

/// The heads-up display as a test or a tool reads it: texts as shown.
struct HudSnapshot {
    std::string time, apples, golden_apples;
    bool key = false;
    /// Hearts shown filled.
    int hearts = 0;
};

/// A run's duration as the HUD shows it: minutes and seconds, with the hours
/// in front from one hour on ("01:00", "01:02:05"); whole seconds, rounded
/// down, never below zero.
std::string FormatRunTime(double seconds);

/// The run's heads-up display, its game-over overlay, and the record of a
/// finished run before the home scene is loaded.
class BixGameSessionUI : public Engine::Component {
public:
    /// The home scene every end of a run goes back to.
    static constexpr const char* HOME_SCENE = "VandrelHUD";
    /// Real seconds the overlay stays up before a finished run is recorded,
    /// when the run ended without it (a win, a time-out).
    static constexpr float OVERLAY_SECONDS = 2.0f;
    static constexpr const char* LABEL_NO_SESSION = "Avvio in corso";
    static constexpr const char* LABEL_WAITING = "Riscaldamento";
    static constexpr const char* LABEL_VICTORY = "VICTORY";
    static constexpr const char* LABEL_GAME_OVER = "GAME OVER";

    Engine::Handle<Engine::PixelText> FinishTimeLabelUI;
    Engine::Handle<Engine::PixelText> PauseMenuFinishTimeLabelUI;
    Engine::Handle<BixGameSession> Session;
    Engine::Handle<HealthBar> PlayerHealthBar;
    Engine::Handle<Engine::Image> ActionButtonImage;
    Engine::Handle<Engine::Image> PlayerIcon;
    Engine::Handle<Engine::PixelText> ActionButtonCounter;
    Engine::Handle<GameBarCounter> UIAppleCounter;
    Engine::Handle<GameBarCounter> UIGoldenAppleCounter;
    Engine::Handle<GameBarCounter> UIKeyCounter;
    Engine::Handle<Engine::GameObject> GameOverUI;
    /// The sound player of the overlay's jingle.
    Engine::Handle<SoundEmitter> GameOverMusicToPlayObject;
    Engine::AudioClipRef GameOverMusicToPlayDefeat;
    Engine::AudioClipRef GameOverMusicToPlayVictory;
    Engine::Handle<Engine::PixelText> GameOverLabel;
    /// The scene's freed-puppy screen (a component that is an IUnlockedPupScreen).
    Engine::Handle<Engine::Component> UnlockedPupScreen;
    Engine::SpritePtr oldSprite;
    /// The pause window the pause keys and button open.
    Engine::Handle<PauseMenu> Pause;

    /// Runs after each step of the record with the step's number (4 when a
    /// replayed tutorial records nothing), before the next; a test's way to
    /// stop the process between two steps.
    static std::function<void(int step)> AfterRecordStep;

    /// The freed-puppy screen, or null while the scene has none.
    IUnlockedPupScreen* UnlockedPupScreenLink();

    /// Loads the home scene (a warning, and nothing else, when the build has none).
    static void LoadHome();
    void RequestExit();
    void ExitGame();
    bool IsWinner() const;
    void UpdateInGameUI();
    /// Opens the pause window while the run is being played and no other
    /// window is open.
    void OpenPauseMenu();

    /// Records the finished run (once) and loads the home scene unless told
    /// not to; false when there was nothing to record now (no finished run,
    /// or recorded already).
    bool RecordRun(bool loadHome = true);
    bool Recorded() const { return recorded; }
    bool OverlayShown() const;

    /// The scene's HUD, or nothing while no scene has one.
    static std::optional<Pups::HudSnapshot> HudSnapshot();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

private:
    void ShowTime(const std::string& text);
    void ShowGameOver(bool won);
    void RecordSteps();
    void Step(int number);

    bool recorded = false;
    std::optional<double> overlayShownAt;
};
} // namespace Pups
