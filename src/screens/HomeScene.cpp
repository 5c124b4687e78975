/*
 * Builds the home scene and the freed-puppy screen entirely in code: objects are created,
 * components added and their handles wired by hand. The home canvas holds the home panel, one
 * summary for victory and one for defeat, and a chooser that is given all three. Every screen is
 * left inactive once built, so something else has to switch it on. Buttons call their component
 * through a handle rather than a raw pointer, so a click that comes after the component is gone
 * does nothing. The game manager is the one object made to outlive the scene.
 */
#include "screens/HomeScene.h"

#include <stdexcept>

#include "game/BixGameSession.h"
#include "game/CanvasShowScreen.h"
#include "game/CharactersDatabase.h"
#include "game/GameManager.h"
#include "game/GamePlayScene.h"
#include "gameplay/content/GameplayContent.h"
#include "online/Records.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/picture/Image.h"
#include "platform/picture/MenuNavigation.h"
#include "platform/picture/PixelText.h"
#include "platform/picture/RectTransform.h"
#include "screens/EndGameSummaryController.h"
#include "screens/ScreenArt.h"
#include "screens/UIBarController.h"
#include "screens/UIPuppyButtonController.h"
#include "screens/UnlockedPupScreenController.h"

namespace Pups {
namespace {
using Engine::Color;
namespace Ui = Engine::Ui;
constexpr float REF_W = Engine::REFERENCE_WIDTH, REF_H = Engine::REFERENCE_HEIGHT;

/// Plays a new run from home. The full home screen (profile, roster,
/// shop) replaces this panel; until then Play is all it offers.
class HomePanel : public Engine::Component {
public:
    std::string GameScene = GAMEPLAY_SCENE;
    Engine::Handle<Engine::Image> PuppyPicture;

    void Play() {
        // Sessions left from an earlier run go before the gameplay scene loads, so the new run
        // doesn't start beside an old one. Those already being destroyed are skipped.
        for (BixGameSession* session : Engine::FindObjectsOfType<BixGameSession>(true))
            if (!session->IsDestroying()) Engine::Destroy(&session->Object());
        Engine::SceneManager::LoadScene(GameScene);
    }

protected:
    // The profile is read once the scene is built, so the picture is taken here.
    void OnEnable() override {
        Engine::Image* picture = PuppyPicture.Get();
        const GameManager* manager = GameManager::Singleton;
        // With no picture, manager or roster there is nothing to show, and the panel still works
        // without the portrait.
        if (!picture || !manager || !manager->CharactersRoster) return;
        try {
            picture->Sprite = manager->CharactersRoster->Get(manager->CurrentCharacter()).Preview;
        } catch (const std::out_of_range&) {
            // Logged by the database; the picture stays as it was.
        }
    }
};

Engine::GameObject* ScreenObject(Engine::GameObject& parent, const char* name) {
    // Centred and as large as the reference resolution, so children can be placed in reference
    // units from its edges or middle.
    Engine::GameObject* screen = Ui::CreateElement(parent, name, {{0.5f, 0.5f}, {0, 0}, {REF_W, REF_H}});
    screen->SetTag(SCREEN_TAG);
    return screen;
}

// A null sprite is allowed: the puppy pictures are made empty and get their sprite later through
// the handle the caller keeps.
Engine::Image* Icon(Engine::GameObject& parent, const char* name, const Ui::Placement& at, Engine::SpritePtr sprite) {
    Engine::Image* image = Ui::CreateImage(parent, name, at, Color::White(), std::move(sprite));
    image->PreserveAspect = true;
    // Pictures are left out of touch detection, so one lying over a button doesn't take its
    // clicks.
    image->RaycastTarget = false;
    return image;
}

/// The puppy's picture, name, level and stepped experience bar.
UIPuppyButtonController* PuppyCard(Engine::GameObject& parent, const Ui::Placement& at) {
    // The offsets below are in the card's own space: the picture takes the left part, centred at x
    // 110 and 200 wide, so it ends at 210, and the texts and bar start at 250.
    Engine::GameObject* card = Ui::CreateElement(parent, "PuppySelected", at);
    auto* button = card->AddComponent<UIPuppyButtonController>();
    button->PuppyImage = Icon(*card, "Picture", {{0, 0.5f}, {110, 0}, {200, 200}}, nullptr);
    button->LabelName = ScreenArt::Label(*card, "Name", {{0, 0}, {250, 20}, {560, 60}, {0, 0}}, "", 48, ScreenArt::TEXT,
                                         Engine::TextAlign::Left);
    ScreenArt::Label(*card, "LevelCaption", {{0, 0}, {250, 96}, {120, 40}, {0, 0}}, "LV", 32, ScreenArt::DIM_TEXT,
                     Engine::TextAlign::Left);
    button->LevelText = ScreenArt::Label(*card, "Level", {{0, 0}, {320, 90}, {120, 50}, {0, 0}}, "1", 44,
                                         ScreenArt::GOLD, Engine::TextAlign::Left);
    Engine::Image* frame = Ui::CreateImage(*card, "ExpBar", {{0, 0}, {250, 150}, {560, 46}, {0, 0}}, Color::White(),
                                           ScreenArt::Get().BarFrame);
    frame->RaycastTarget = false;
    // The name "Progress" matters: UIBarController::Awake finds its fill image by it, as
    // ProgressBar isn't set here. The child is also made before the controller is added, so it
    // exists whenever Awake runs.
    Engine::Image* fill = Ui::CreateImage(frame->Object(), "Progress", {}, Color::White(), ScreenArt::Get().BarFill);
    // Inset by 10 on each side, the fill is 540 by 26 inside the 560 by 46 frame, leaving the
    // border visible.
    fill->GetComponent<Engine::RectTransform>()->Stretch(10, 10, 10, 10);
    fill->FillMethod = Engine::Image::FillMethodEnum::Horizontal;
    // Empty until the controller's first Refresh sets the real amount.
    fill->FillAmount = 0;
    fill->RaycastTarget = false;
    auto* bar = frame->Object().AddComponent<UIBarController>();
    // These are the widths of the levels, not running totals; UIBarController adds them up itself.
    bar->Steps.assign(LEVEL_EXP_INCREMENTS.begin(), LEVEL_EXP_INCREMENTS.end());
    // Makes the bar climb from its base value to the new one; without it the bar would jump
    // straight to the end value.
    bar->FillAnimation = true;
    bar->DisplayLabel = ScreenArt::Label(frame->Object(), "Display", {}, "-/-", 28, ScreenArt::TEXT);
    bar->DisplayLabel.Get()->GetComponent<Engine::RectTransform>()->Stretch();
    button->BarExp = bar;
    return button;
}

// Returns the panel because both summaries need it as their next screen and the chooser as its
// home screen.
Engine::GameObject* BuildHomePanel(Engine::GameObject& canvas) {
    Engine::GameObject* screen = ScreenObject(canvas, "HomeScreen");
    auto* home = screen->AddComponent<HomePanel>();
    ScreenArt::Label(*screen, "Title", {{0.5f, 0}, {0, 230}, {1400, 160}}, "DUNGEON PUPS", 150, ScreenArt::GOLD);
    ScreenArt::Label(*screen, "Subtitle", {{0.5f, 0}, {0, 350}, {1400, 60}}, "free the puppies, find the key", 44,
                     ScreenArt::DIM_TEXT);
    // Has no sprite yet; HomePanel::OnEnable takes it from the roster for the current character.
    Engine::Image* puppy = Icon(*screen, "Puppy", {{0.5f, 0.5f}, {0, 60}, {260, 260}}, nullptr);
    home->PuppyPicture = puppy;
    Engine::Button* play =
        ScreenArt::MenuButton(*screen, "PlayButton", {{0.5f, 0.5f}, {0, 300}, {400, 120}}, "PLAY", true);
    // The listener keeps a handle, so it must be checked on each click: Get gives null once the
    // panel is destroyed.
    play->OnClick.AddListener([h = Engine::Handle<HomePanel>(home)] {
        if (HomePanel* p = h.Get()) p->Play();
    });
    auto* nav = screen->AddComponent<Engine::MenuNavigation>();
    nav->Buttons = {play};
    nav->DefaultButton = play;
    nav->Highlight = ScreenArt::FocusHighlight(*screen);
    screen->SetActive(false);
    return screen;
}

void CreateGameManager(Engine::Scene& scene) {
    // Home is built again on each return to it, so a manager that is already there is kept instead
    // of adding a second.
    if (GameManager::Singleton) return;
    Engine::GameObject* manager = scene.CreateObject("GameManager");
    manager->AddComponent<GameManager>(IllustratedCharactersDatabase());
    // Keeps the manager, and the roster it was given, through the change to the gameplay scene and
    // back.
    Engine::DontDestroyOnLoad(manager);
}
} // namespace

// Puts the view and its data provider on the same object, which is where the view looks for its
// Manager. Both titles are built on either screen, so the layout doesn't depend on which slot it
// fills. `next` must exist already, as the provider keeps a handle to it.
Engine::GameObject* BuildSummaryScreen(Engine::GameObject& canvas, const char* name, Engine::GameObject* next) {
    Engine::GameObject* screen = ScreenObject(canvas, name);
    auto* view = screen->AddComponent<EndGameSummaryController>();
    auto* provider = screen->AddComponent<GameEndGameSummaryController>();
    provider->NextScreenObject = next;

    Engine::Image* panel =
        Ui::CreateImage(*screen, "Panel", {{0.5f, 0.5f}, {0, 20}, {1200, 760}}, Color::White(), ScreenArt::Get().Panel);
    Engine::GameObject& p = panel->Object();
    // Both titles share one spot, so just one should be visible at a time; the view gets handles
    // to both objects to switch them.
    view->LabelEndVictory =
        &ScreenArt::Label(p, "LabelEndVictory", {{0.5f, 0}, {0, 90}, {1000, 120}}, "VICTORY", 110, ScreenArt::GOLD)
             ->Object();
    view->LabelEndGameOver =
        &ScreenArt::Label(p, "LabelEndGameOver", {{0.5f, 0}, {0, 90}, {1000, 120}}, "GAME OVER", 110, ScreenArt::RED)
             ->Object();
    // An icon on either side of each title.
    for (float side : {-1.0f, 1.0f}) {
        // The icons are children of their title and so appear and vanish with it. GAME OVER is the
        // longer text, so its skulls stand 315 from the middle where the stars stand 250.
        Icon(*view->LabelEndVictory.Get(), "Star", {{0.5f, 0.5f}, {side * 250, -4}, {90, 90}}, ScreenArt::Get().Star);
        Icon(*view->LabelEndGameOver.Get(), "Skull", {{0.5f, 0.5f}, {side * 315, -4}, {80, 80}},
             ScreenArt::Get().Skull);
    }

    // The run's counts in one row: red apples, golden apples, time.
    struct Count {
        const char* name;
        Engine::SpritePtr icon;
        float x;
        // A reference to the view's own handle: assigning through it in the loop below fills the
        // view directly, even though the entry itself is const.
        Engine::Handle<Engine::PixelText>& into;
    };
    const Count counts[] = {{"MeleRosse", ScreenArt::Get().RedApple, 180, view->MeleRosse},
                            {"MeleOro", ScreenArt::Get().GoldenApple, 500, view->MeleOro},
                            {"TotalTime", ScreenArt::Get().Clock, 810, view->TotalTime}};
    for (const Count& c : counts) {
        // Groups are placed by their top left corner and are 300 wide: the first spans 180 to 480,
        // the second 500 to 800 and the third 810 to 1110, all within the 1200 wide panel.
        Engine::GameObject* group =
            Ui::CreateElement(p, std::string(c.name) + "Group", {{0, 0}, {c.x, 210}, {300, 90}, {0, 0}});
        // Centred at 40 and 78 wide, the icon covers 1 to 79; the number starts at 95, so the two
        // don't touch.
        Icon(*group, "Icon", {{0, 0.5f}, {40, 0}, {78, 84}}, c.icon);
        c.into = ScreenArt::Label(*group, c.name, {{0, 0.5f}, {95, 0}, {240, 80}, {0, 0.5f}}, "0", 60, ScreenArt::TEXT,
                                  Engine::TextAlign::Left);
    }

    view->PuppySelected = PuppyCard(p, {{0.5f, 0}, {40, 440}, {900, 230}});

    Engine::Button* newGame =
        ScreenArt::MenuButton(p, "NewGameButton", {{0.5f, 1}, {-250, -110}, {400, 110}}, "NEW GAME", false);
    // The trailing underscore keeps this apart from the parameter `next`, which can't be declared
    // again in the same function. The two buttons are 400 wide at 250 either side of the middle,
    // leaving a gap of 100.
    Engine::Button* next_ =
        ScreenArt::MenuButton(p, "ContinueButton", {{0.5f, 1}, {250, -110}, {400, 110}}, "CONTINUE", true);
    // One handle is copied into all three listeners below, so each can outlive the view without a
    // dangling pointer.
    const Engine::Handle<EndGameSummaryController> handle(view);
    newGame->OnClick.AddListener([handle] {
        if (EndGameSummaryController* v = handle.Get()) v->NewGame();
    });
    next_->OnClick.AddListener([handle] {
        if (EndGameSummaryController* v = handle.Get()) v->NextScreen();
    });
    auto* nav = screen->AddComponent<Engine::MenuNavigation>();
    nav->Buttons = {newGame, next_};
    // Continue has the focus at first, so confirming straight away moves on rather than starting a
    // new run.
    nav->DefaultButton = next_;
    nav->Highlight = ScreenArt::FocusHighlight(*screen);
    // Back takes the same path as Continue, so leaving that way goes through the view and its
    // provider too.
    nav->OnBack.AddListener([handle] {
        if (EndGameSummaryController* v = handle.Get()) v->NextScreen();
    });
    screen->SetActive(false);
    return screen;
}

// The order matters: home is built before the summaries, which take it as their next screen.
void BuildHomeScene(Engine::Scene& scene) {
    RegisterGameplayContent();
    CreateGameManager(scene);
    Engine::GameObject* canvas = Ui::CreateCanvas(scene, "HomeCanvas", 0);
    Engine::Image* backdrop = Ui::CreateImage(*canvas, "Backdrop", {}, ScreenArt::BACKDROP);
    backdrop->GetComponent<Engine::RectTransform>()->Stretch();
    // The backdrop covers the whole canvas, so it is kept from catching touches.
    backdrop->RaycastTarget = false;
    Engine::GameObject* home = BuildHomePanel(*canvas);
    Engine::GameObject* victory = BuildSummaryScreen(*canvas, "VictoryScreen", home);
    Engine::GameObject* defeat = BuildSummaryScreen(*canvas, "DefeatScreen", home);
    // The chooser goes last: the screens it shows exist by the time it wakes.
    auto* chooser = canvas->AddComponent<CanvasShowScreen>();
    chooser->HomeScreen = home;
    chooser->VictoryScreen = victory;
    chooser->DefeatScreen = defeat;
}

void RegisterHomeScene() { Engine::SceneManager::Register(HOME_SCENE, BuildHomeScene); }

// Uses a canvas of its own, so a gameplay scene can add it without touching its other canvases.
void AddUnlockedPupScreen(Engine::Scene& scene) {
    Engine::GameObject* canvas = Ui::CreateCanvas(scene, "UnlockedPupCanvas", 60);
    Engine::GameObject* screen = ScreenObject(*canvas, "UnlockedPupScreen");
    // Dims the game and keeps touches off the controls below.
    Engine::Image* dim = Ui::CreateImage(*screen, "Dim", {}, Color::FromHex("#0b0812").WithAlpha(0.7f));
    // RaycastTarget is left as it is here, unlike on the home backdrop, because this image is
    // meant to catch touches.
    dim->GetComponent<Engine::RectTransform>()->Stretch();
    Engine::Image* panel =
        Ui::CreateImage(*screen, "Panel", {{0.5f, 0.5f}, {0, 0}, {1100, 780}}, Color::White(), ScreenArt::Get().Panel);
    Engine::GameObject& p = panel->Object();
    auto* controller = screen->AddComponent<UnlockedPupScreenController>();
    ScreenArt::Label(p, "Title", {{0.5f, 0}, {0, 80}, {1000, 100}}, "PUPPY FREED!", 90, ScreenArt::GOLD);
    controller->PuppyImage = Icon(p, "PuppyImage", {{0.5f, 0}, {0, 270}, {220, 220}}, nullptr);
    // This and the two labels below start empty; their text comes through the controller's
    // handles.
    controller->UnlockedText =
        ScreenArt::Label(p, "UnlockedText", {{0.5f, 0}, {0, 420}, {1000, 60}}, "", 48, ScreenArt::TEXT);
    controller->PuppyName =
        ScreenArt::Label(p, "PuppyName", {{0.5f, 0}, {0, 490}, {1000, 50}}, "", 40, ScreenArt::GOLD);
    controller->PuppyDescription =
        ScreenArt::Label(p, "PuppyDescription", {{0.5f, 0}, {0, 545}, {1000, 44}}, "", 32, ScreenArt::DIM_TEXT);
    Engine::Button* ok = ScreenArt::MenuButton(p, "CloseButton", {{0.5f, 1}, {0, -115}, {320, 100}}, "OK", true);
    const Engine::Handle<UnlockedPupScreenController> handle(controller);
    ok->OnClick.AddListener([handle] {
        if (UnlockedPupScreenController* s = handle.Get()) s->Close();
    });
    auto* nav = screen->AddComponent<Engine::MenuNavigation>();
    nav->Buttons = {ok};
    nav->DefaultButton = ok;
    nav->Highlight = ScreenArt::FocusHighlight(*screen);
    // In play back closes the topmost window already.
    nav->BackClosesWindows = false;
    // The link sits on the canvas, not on the screen, so it stays active while the screen itself
    // is switched off.
    canvas->AddComponent<UnlockedPupScreenLink>()->Screen = controller;
    screen->SetActive(false);
}
} // namespace Pups
