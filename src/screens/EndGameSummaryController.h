#pragma once

#include <cstdint>
#include <string>

#include "game/BixGameSessionUI.h" // FormatRunTime: the summary shows times as the HUD does
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Handle.h"

namespace Engine {
class GameObject;
class PixelText;
} // namespace Engine

namespace Pups {
class BixGameSession;
class IPuppyInformation;
class UIPuppyButtonController;

/// The end-of-run summary: victory or game over, the run's apples and time,
/// and the puppy's experience bar filling from where the run started.
class EndGameSummaryController : public Engine::Component {
public:
    class IController {
    public:
        virtual ~IController() = default;
        virtual const IPuppyInformation* CurrentPuppy() const = 0;
        virtual std::int32_t ExpIniziale() const = 0;
        virtual std::int32_t NumeroMeleRosse() const = 0;
        virtual std::int32_t NumeroMeleOro() const = 0;
        virtual double TotalTimeInSeconds() const = 0;
        virtual void NewGame() = 0;
        virtual void Bookmark() = 0;
        virtual void ShareMap() = 0;
        virtual void WatchAD() = 0;
        virtual void NextScreen() = 0;
        virtual bool Victory() const = 0;
        virtual bool IsFromTutorial() const = 0;
        virtual std::int32_t Index() const = 0;
    };

    /// The provider on this object; found at start.
    IController* Manager = nullptr;
    Engine::Handle<Engine::PixelText> MeleRosse, MeleOro, TotalTime;
    Engine::Handle<UIPuppyButtonController> PuppySelected;
    Engine::Handle<Engine::GameObject> LabelEndGameOver, LabelEndVictory;
    Engine::Event<> OnTutorial;

    // The buttons.
    void NewGame();
    void NextScreen();
    void Bookmark();
    void ShareMap();
    void WatchAD();

protected:
    void Start() override;
    void OnEnable() override;
};

/// The summary's provider: the run carried over from the gameplay scene and
/// the profile. Leaving the summary removes the run, so the next starts fresh.
class GameEndGameSummaryController : public Engine::Component, public EndGameSummaryController::IController {
public:
    /// Looked up once, when the screen first shows.
    Engine::Handle<BixGameSession> session;
    Engine::Handle<Engine::GameObject> NextScreenObject;
    /// The gameplay scene a new game loads.
    std::string GameScene = "GamePlayScene";

    const IPuppyInformation* CurrentPuppy() const override;
    std::int32_t ExpIniziale() const override;
    std::int32_t NumeroMeleRosse() const override;
    std::int32_t NumeroMeleOro() const override;
    double TotalTimeInSeconds() const override;
    void NewGame() override;
    void Bookmark() override;
    void ShareMap() override;
    void WatchAD() override;
    void NextScreen() override;
    bool Victory() const override;
    bool IsFromTutorial() const override;
    std::int32_t Index() const override;

protected:
    void Awake() override;
    void OnDisable() override;

private:
    void RemoveSession();
};
} // namespace Pups
