/*
 * Builds the gameplay scene and the loading overlay scene in code, creating the objects, adding
 * the components and linking them by pointers and handles. RegisterLevelScenes gives both builders
 * to the scene manager under the scene names. BuildGamePlayScene takes its settings from
 * GamePlaySceneOptions::Next, so those have to be set before the load. The options, the room
 * images and the curtain's animator controller are function statics, so they outlive a scene and
 * are shared by later ones. The pause and game-over windows are built complete with the scene and
 * then switched off until they are needed.
 */
#include "game/GamePlayScene.h"

#include <cmath>

#include "game/BixGameSession.h"
#include "game/BixGameSessionUI.h"
#include "game/BixResultScreen.h"
#include "game/CharactersDatabase.h"
#include "game/LoadingScreen.h"
#include "game/PauseMenu.h"
#include "game/ProcessWide.h"
#include "gameplay/GameBarCounter.h"
#include "gameplay/HealthBar.h"
#include "gameplay/SoundEmitter.h"
#include "gameplay/content/GameFont.h"
#include "gameplay/content/GameplayContent.h"
#include "level/KorvanDungeonGenerator.h"
#include "level/KorvanDungeonRenderer.h"
#include "level/KorvanPipeLogs.h"
#include "level/KorvanRoomBackdrop.h"
#include "level/KorvanRoomDecor.h"
#include "level/KorvanRoomRegistry.h"
#include "level/LevelHandler.h"
#include "level/content/LevelArt.h"
#include "level/content/LevelContent.h"
#include "level/content/MinimapContent.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/audio/MadeSounds.h"
#include "platform/core/Assets.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Templates.h"
#include "platform/core/Time.h"
#include "platform/image/Png.h"
#include "platform/picture/Geometry.h"
#include "platform/picture/Image.h"
#include "platform/picture/PixelText.h"
#include "platform/picture/RectTransform.h"
#include "platform/picture/UiFactory.h"

namespace Pups {
namespace {
using Images = KorvanSystem::KS::Builder::KorvanDungeonGenerator::Images;
constexpr float REF_W = Engine::REFERENCE_WIDTH, REF_H = Engine::REFERENCE_HEIGHT;

/// Paw prints that hop in turn while the overlay is up (real time, so
/// they keep moving however fast the loading frames run).
class LoadingPaws : public Engine::Component {
public:
    // Kept from left to right: the index of a paw gives both its place in the row and its delay in
    // the wave.
    std::vector<Engine::Handle<Engine::GameObject>> Paws;

protected:
    void Update() override {
        const float t = Engine::Time::UnscaledTime();
        for (std::size_t i = 0; i < Paws.size(); ++i)
            if (Engine::GameObject* paw = Paws[i].Get())
                if (auto* rt = paw->GetComponent<Engine::RectTransform>()) {
                    // The wave runs at 6 radians a second, so a hop repeats about every 1.05 s,
                    // and 0.9 radians per index puts a paw 0.15 s behind its left neighbour. Paw
                    // 2, for example, lags paw 0 by 1.8 radians, or 0.3 s.
                    const float phase = t * 6 - static_cast<float>(i) * 0.9f;
                    // The negative half of the sine is cut to 0, so a paw rests on the ground for
                    // half of the cycle.
                    const float hop = std::max(0.0f, std::sin(phase));
                    // This sets the whole position, so x has to repeat the spacing
                    // BuildLoadingScene places the paws with: -220, -110, 0, 110 and 220. Negative
                    // y is up, so a full hop rises 36 units.
                    rt->SetAnchoredPosition({static_cast<float>(i) * 110 - 220, -hop * 36});
                }
    }
};

std::shared_ptr<Engine::AnimatorController> CurtainController() {
    // The lambda runs at the first call only; curtains of later scenes get the same controller.
    static std::shared_ptr<Engine::AnimatorController> controller = [] {
        using Engine::AnimatedProperty;
        auto c = std::make_shared<Engine::AnimatorController>();
        c->AddInt("Type").AddBool("Start");
        Engine::AnimationClip idle;
        idle.Name = "Idle";
        idle.Length = 1;
        // While waiting, the curtain stays opaque but is parked four screen widths to the left,
        // the same spot where BuildTransitions creates it.
        idle.AddTrack(AnimatedProperty::PositionX, {{0, -4 * REF_W}}, true);
        idle.AddTrack(AnimatedProperty::ColorA, {{0, 1}}, true);
        c->AddState("Idle", std::move(idle));
        // A slide covers the screen from one side in a quarter second and leaves on the other.
        auto slide = [](const char* name, AnimatedProperty axis, float from) {
            Engine::AnimationClip clip;
            clip.Name = name;
            clip.Loop = false;
            clip.Length = 0.55f;
            const AnimatedProperty other =
                axis == AnimatedProperty::PositionX ? AnimatedProperty::PositionY : AnimatedProperty::PositionX;
            // FromLeft passes from = -REF_W: the curtain starts one screen to the left, covers the
            // screen at 0.25 s, holds until 0.3 s and is one screen to the right at 0.55 s. The
            // other directions differ only in axis and sign.
            clip.AddTrack(axis, {{0, from}, {0.25f, 0}, {0.3f, 0}, {0.55f, -from}});
            // The axis that doesn't slide is held at 0. A vertical slide needs this because Idle
            // leaves x at -4 * REF_W, which would keep the curtain out of view.
            clip.AddTrack(other, {{0, 0}}, true);
            clip.AddTrack(AnimatedProperty::ColorA, {{0, 1}}, true);
            // The first event falls on the moment the screen is fully covered, the second on the
            // end of the clip, when the curtain has left. Move them together with the keys above.
            clip.AddEvent(0.25f, "TransitionEndedCallback");
            clip.AddEvent(0.55f, "TransitionFinished");
            return clip;
        };
        // Entry and the final one fade in place.
        auto fade = [](const char* name, bool stays) {
            Engine::AnimationClip clip;
            clip.Name = name;
            clip.Loop = false;
            // The staying fade has no fade-out: it goes from clear to opaque in 0.2 s and keeps
            // that until 0.4 s. The other starts opaque, holds for 0.2 s and is clear at 0.7 s.
            clip.Length = stays ? 0.4f : 0.7f;
            clip.AddTrack(AnimatedProperty::PositionX, {{0, 0}}, true);
            clip.AddTrack(AnimatedProperty::PositionY, {{0, 0}}, true);
            if (stays)
                clip.AddTrack(AnimatedProperty::ColorA, {{0, 0}, {0.2f, 1}});
            else
                clip.AddTrack(AnimatedProperty::ColorA, {{0, 1}, {0.2f, 1}, {0.7f, 0}});
            // At 0.2 s the curtain is opaque in both variants, so this event again means a covered
            // screen.
            clip.AddEvent(0.2f, "TransitionEndedCallback");
            clip.AddEvent(clip.Length, "TransitionFinished");
            return clip;
        };
        // Pairs each enum value with its clip. The clip's name also becomes the state's name, so
        // the names here have to differ from each other and from "Idle".
        const struct {
            AnimTypeEnum kind;
            Engine::AnimationClip clip;
        } kinds[] = {
            {AnimTypeEnum::Entry, fade("Entry", false)},
            {AnimTypeEnum::FromLeft, slide("FromLeft", AnimatedProperty::PositionX, -REF_W)},
            {AnimTypeEnum::FromRight, slide("FromRight", AnimatedProperty::PositionX, REF_W)},
            {AnimTypeEnum::FromTop, slide("FromTop", AnimatedProperty::PositionY, -REF_H)},
            {AnimTypeEnum::FromBottom, slide("FromBottom", AnimatedProperty::PositionY, REF_H)},
            {AnimTypeEnum::Final, fade("Final", true)},
        };
        for (const auto& k : kinds) {
            const std::string name = k.clip.Name;
            c->AddState(name, k.clip);
            // Leaving Idle takes both conditions: Start set and Type equal to the number of this
            // kind. A Type without an entry in the table leaves the curtain parked.
            c->AddTransition("Idle", name).When("Start").Equals("Type", static_cast<int>(k.kind));
            // The other states return to Idle at their end, which parks the curtain for the next
            // use. Final has no way out, so the screen stays covered after it.
            if (k.kind != AnimTypeEnum::Final) c->AddTransition(name, "Idle").AtExit();
        }
        return c;
    }();
    return controller;
}

void BuildTransitions(Engine::Scene& scene) {
    const auto& art = LevelArt::Get();
    Engine::GameObject* canvas = Engine::Ui::CreateCanvas(scene, "Transitions", 100);
    Engine::Image* curtain = Engine::Ui::CreateImage(
        *canvas, "Curtain", {{0.5f, 0.5f}, {-4 * REF_W, 0}, {REF_W, REF_H}}, Engine::Color::White(), art.Curtain);
    // The curtain and its paw take no pointer hits, so they don't block the buttons beneath them.
    curtain->RaycastTarget = false;
    Engine::Image* paw = Engine::Ui::CreateImage(curtain->Object(), "Paw", {{0.5f, 0.5f}, {0, 0}, {220, 220}},
                                                 Engine::Color::FromHex("#3a2f55"), art.PawPrint);
    paw->RaycastTarget = false;
    auto* animator = curtain->Object().AddComponent<Engine::Animator>();
    animator->SetController(CurtainController());
    auto* transitions = curtain->Object().AddComponent<TransitionController>();
    transitions->Animator = animator;
}

std::shared_ptr<const CharactersDatabase> Roster() { return IllustratedCharactersDatabase(); }
} // namespace

// One object for the whole process. Building a scene only reads it, so a seed or stored dungeon
// set once also applies to the following loads until the caller changes it.
GamePlaySceneOptions& GamePlaySceneOptions::Next() {
    static GamePlaySceneOptions options;
    return options;
}

// Call this before loading either scene by name. BuildGamePlayScene repeats the two content
// registrations so that it also works when called directly, which means both must tolerate being
// run again.
void RegisterLevelScenes() {
    InstallProcessWideStep();
    RegisterGameplayContent();
    RegisterLevelContent();
    Engine::SceneManager::Register(GAMEPLAY_SCENE, BuildGamePlayScene);
    Engine::SceneManager::Register(LoadingScreen::SCENE_NAME, BuildLoadingScene);
}

namespace {
// Keeps the images of one folder, the last read with success; asking for another folder replaces
// them. The caller gets a copy, so changing it leaves the kept set as it was.
Images LoadTemplates(const std::string& folder) {
    // Read once per folder: every run of the process uses the same images.
    static std::string loadedFolder;
    static Images images;
    // The second test makes a folder that gave no images be read again at the next call instead of
    // being taken as done.
    if (folder == loadedFolder && !images.empty()) return images;
    Images read;
    std::string error;
    // On failure the statics are left untouched: the caller gets an empty set, the earlier folder
    // stays kept, and the next call tries this one again.
    if (!Engine::ReadPngFolder(folder, read, error)) {
        Engine::Log::Error("Room templates: " + error);
        return {};
    }
    loadedFolder = folder;
    images = std::move(read);
    return images;
}
} // namespace

namespace {
/// A short text among the pixel art, in the painted font.
Engine::PixelText* GameText(Engine::GameObject& parent, std::string name, const Engine::Ui::Placement& at,
                            std::string text, float size, const Engine::Color& tint) {
    auto* t = Engine::Ui::CreateElement(parent, std::move(name), at)->AddComponent<Engine::PixelText>();
    t->Font = &GameFont();
    t->Content = std::move(text);
    t->FontSize = size;
    t->Tint = tint;
    t->Align = Engine::TextAlign::Center;
    return t;
}

const Engine::Color CREAM = Engine::Color::FromHex("#fff3d6");

/// A painted button with its label in the game's font.
Engine::Button* GameButton(Engine::GameObject& parent, std::string name, const Engine::Ui::Placement& at,
                           std::string label, const Engine::Color& face) {
    // The button's own label is left empty because the caption is a separate child in the game's
    // font, given the button's full size and set 2 units lower.
    Engine::Button* button = Engine::Ui::CreateButton(parent, std::move(name), at, "", face);
    GameText(button->Object(), "Caption", {{0.5f, 0.5f}, {0, 2}, at.Size}, std::move(label), 44, CREAM);
    return button;
}

/// A full-screen dim layer with a panel in the middle, tagged as a screen.
Engine::GameObject* ScreenPanel(Engine::GameObject& canvas, const char* name, Engine::Vector2 size, float dim) {
    // The backdrop is the parent of the panel and of what callers add, and it is what is returned.
    // Switching it on or off therefore shows or hides the whole window, and child positions count
    // from the middle of the screen.
    Engine::Image* backdrop = Engine::Ui::CreateImage(canvas, name, {{0.5f, 0.5f}, {0, 0}, {REF_W, REF_H}},
                                                      Engine::Color::FromHex("#0b0812").WithAlpha(dim));
    backdrop->Object().SetTag("Screen");
    Engine::Ui::CreateImage(backdrop->Object(), "Panel", {{0.5f, 0.5f}, {0, 0}, size}, Engine::Color::White(),
                            LevelArt::Get().LoadingPanel);
    return &backdrop->Object();
}

/// An apple picture with the number of them beside it.
Engine::PixelText* AppleCount(Engine::GameObject& parent, std::string name, Engine::Vector2 at, bool golden,
                              float size) {
    // Returns the text rather than the pair, since callers only need to change the number; it
    // shows "0" until someone writes to it.
    Engine::GameObject* pair = Engine::Ui::CreateElement(parent, std::move(name), {{0.5f, 0.5f}, at, {280, 90}});
    Engine::Image* icon = Engine::Ui::CreateImage(*pair, "Icon", {{0.5f, 0.5f}, {-80, 0}, {size, size}},
                                                  Engine::Color::White(), AppleCounterIcon(golden));
    icon->RaycastTarget = false;
    auto* count = GameText(*pair, "Count", {{0.5f, 0.5f}, {60, 2}, {160, 90}}, "0", size,
                           Engine::Color::FromHex(golden ? "#ffd75e" : "#ff8a8a"));
    // GameText centres by default; aligned left, the digits start at the same place however many
    // there are. The box begins at 60 - 80 = -20, and an icon of size 70 ends at -80 + 35 = -45,
    // which leaves a gap of 25.
    count->Align = Engine::TextAlign::Left;
    return count;
}

void BuildPauseMenu(Engine::GameObject& canvas, BixGameSessionUI& ui, Engine::GameObject& controls) {
    Engine::GameObject* window = ScreenPanel(canvas, "PauseMenu", {900, 620}, 0.55f);
    GameText(*window, "Title", {{0.5f, 0.5f}, {0, -210}, {800, 100}}, "PAUSE", 84, CREAM);
    auto* time =
        GameText(*window, "Time", {{0.5f, 0.5f}, {0, -110}, {800, 70}}, "", 56, Engine::Color::FromHex("#c9bdf0"));
    auto* apples = AppleCount(*window, "Apples", {-150, -10}, false, 64);
    auto* golden = AppleCount(*window, "GoldenApples", {150, -10}, true, 64);
    auto* menu = window->AddComponent<PauseMenu>();
    menu->DestMele = apples;
    menu->DestMeleOro = golden;
    // The sources are the live counters of the HUD. If one isn't found its handle stays empty, and
    // PauseMenu::OnEnable then skips that copy.
    if (Engine::GameObject* count = controls.FindChild("AppleCounter/Count"))
        menu->SrcMele = count->GetComponent<Engine::PixelText>();
    if (Engine::GameObject* count = controls.FindChild("GoldenAppleCounter/Count"))
        menu->SrcMeleOro = count->GetComponent<Engine::PixelText>();
    // The listeners capture handles instead of raw pointers, so a click that comes after the
    // target is gone finds null and does nothing.
    Engine::Handle<PauseMenu> self(menu);
    Engine::Handle<BixGameSessionUI> owner(&ui);
    GameButton(*window, "Continue", {{0.5f, 0.5f}, {-190, 170}, {340, 110}}, "Continue",
               Engine::Color::FromHex("#49b86b"))
        ->OnClick.AddListener(menu, [self] {
            if (PauseMenu* m = self.Get()) m->Close();
        });
    GameButton(*window, "Exit", {{0.5f, 0.5f}, {190, 170}, {340, 110}}, "Exit", Engine::Color::FromHex("#c24a5a"))
        ->OnClick.AddListener(menu, [owner] {
            if (BixGameSessionUI* u = owner.Get()) u->RequestExit();
        });
    ui.Pause = menu;
    // The time label is handed to the session's UI, as PauseMenu itself copies only the two apple
    // counts.
    ui.PauseMenuFinishTimeLabelUI = time;
    // Switched off last, once everything is linked. Opening the window makes it active again, and
    // OnEnable then refreshes the counts.
    window->SetActive(false);
}

void BuildGameOver(Engine::GameObject& canvas, BixGameSessionUI& ui) {
    Engine::GameObject* overlay = ScreenPanel(canvas, "GameOverUI", {1000, 560}, 0.6f);
    // Left empty here because the text depends on how the run ends; the label is passed to the
    // session's UI below.
    auto* label = GameText(*overlay, "Label", {{0.5f, 0.5f}, {0, -150}, {960, 140}}, "", 120, CREAM);
    auto* result = overlay->AddComponent<BixResultScreen>();
    Engine::GameObject* counts = Engine::Ui::CreateElement(*overlay, "Counts", {{0.5f, 0.5f}, {0, 10}, {700, 80}});
    result->AppleLabel = AppleCount(*counts, "Apples", {-150, 0}, false, 70);
    result->GoldenAppleLabel = AppleCount(*counts, "GoldenApples", {150, 0}, true, 70);
    Engine::Handle<BixResultScreen> self(result);
    GameButton(*overlay, "Menu", {{0.5f, 0.5f}, {-190, 160}, {340, 110}}, "Menu", Engine::Color::FromHex("#5b4d8a"))
        ->OnClick.AddListener(result, [self] {
            if (BixResultScreen* r = self.Get()) r->GotoMenu();
        });
    GameButton(*overlay, "Retry", {{0.5f, 0.5f}, {190, 160}, {340, 110}}, "Retry", Engine::Color::FromHex("#49b86b"))
        ->OnClick.AddListener(result, [self] {
            if (BixResultScreen* r = self.Get()) r->Restart();
        });
    auto* music = overlay->AddComponent<SoundEmitter>();
    ui.GameOverUI = overlay;
    ui.GameOverLabel = label;
    ui.GameOverMusicToPlayObject = music;
    // Both pieces are set now, so the choice between defeat and victory can wait until the end of
    // the run.
    ui.GameOverMusicToPlayDefeat = Engine::MadeSounds::Get("music_gameover");
    ui.GameOverMusicToPlayVictory = Engine::MadeSounds::Get("music_victory");
    overlay->SetActive(false);
}

/// The run's HUD links, the pause window and the game-over overlay.
void BuildRunScreens(Engine::Scene& scene, Engine::GameObject& controls, BixGameSession& session) {
    auto* ui = controls.AddComponent<BixGameSessionUI>();
    ui->Session = &session;
    // These lookups give null for a missing object as well as for a missing component, so a path
    // that no longer matches the "GameplayControls" template shows up as an empty link, not as a
    // failure here.
    const auto text = [&controls](const char* path) -> Engine::PixelText* {
        Engine::GameObject* o = controls.FindChild(path);
        return o ? o->GetComponent<Engine::PixelText>() : nullptr;
    };
    const auto counter = [&controls](const char* path) -> GameBarCounter* {
        Engine::GameObject* o = controls.FindChild(path);
        return o ? o->GetComponent<GameBarCounter>() : nullptr;
    };
    ui->FinishTimeLabelUI = text("TimePlate/TimeLabel");
    ui->ActionButtonCounter = text("ActionButton/AmmoCounter");
    ui->UIAppleCounter = counter("AppleCounter");
    ui->UIGoldenAppleCounter = counter("GoldenAppleCounter");
    ui->UIKeyCounter = counter("KeyCounter");
    ui->PlayerHealthBar = controls.GetComponentInChildren<HealthBar>(true);
    if (Engine::GameObject* icon = controls.FindChild("PlayerIconFrame/PlayerIcon"))
        ui->PlayerIcon = icon->GetComponent<Engine::Image>();
    if (Engine::GameObject* action = controls.FindChild("ActionButton"))
        ui->ActionButtonImage = action->GetComponent<Engine::Image>();

    Engine::GameObject* canvas = Engine::Ui::CreateCanvas(scene, "RunScreens", 50);
    BuildPauseMenu(*canvas, *ui, controls);
    BuildGameOver(*canvas, *ui);
    // The pause button belongs to the HUD template and may be absent; the pause window is then
    // still built, but nothing here opens it.
    if (Engine::GameObject* pause = controls.FindChild("PauseButton"))
        if (auto* button = pause->GetComponent<Engine::Button>()) {
            Engine::Handle<BixGameSessionUI> owner(ui);
            button->OnClick.AddListener(ui, [owner] {
                if (BixGameSessionUI* u = owner.Get()) u->OpenPauseMenu();
            });
        }
}
} // namespace

// The order matters: content is registered before templates are instantiated by name, and the
// session, generator and renderer exist before the components that point to them are filled in.
void BuildGamePlayScene(Engine::Scene& scene) {
    RegisterGameplayContent();
    RegisterLevelContent();
    const GamePlaySceneOptions& options = GamePlaySceneOptions::Next();

    Engine::Instantiate("FollowCamera");
    Engine::Instantiate(LevelTemplates::BACKGROUND);
    BuildTransitions(scene);
    Engine::GameObject* controls = Engine::Instantiate("GameplayControls");

    Engine::GameObject* sessionObject = scene.CreateObject("GameSession");
    auto* session = sessionObject->AddComponent<BixGameSession>();
    session->GameDatabase = Roster();
    // Without the controls template the scene gets no HUD links, pause window or game-over
    // overlay, but the dungeon is still built.
    if (controls) BuildRunScreens(scene, *controls, *session);

    Engine::GameObject* dungeon = scene.CreateObject("Dungeon");
    auto* front = dungeon->AddComponent<KorvanDungeonGenerator>();
    // An empty RoomsFolder selects "rooms" in the assets folder. If reading fails, the generator
    // receives an empty set and the building of the scene goes on.
    front->TexturesStanze =
        LoadTemplates(options.RoomsFolder.empty() ? (Engine::AssetsFolder() / "rooms").string() : options.RoomsFolder);
    front->MaxRooms = options.MaxRooms;
    front->LoadFromAsset = options.Dungeon;
    // The optional itself is tested, so 0 is a valid seed. Going through uint32 keeps the ticks
    // from being negative: a seed of -1 becomes 4294967295. Without a seed ClockTicks is left as
    // the generator set it.
    if (options.Seed) front->ClockTicks = static_cast<std::int64_t>(static_cast<std::uint32_t>(*options.Seed));
    auto* renderer = dungeon->AddComponent<KorvanDungeonRenderer>();
    renderer->Tileset = DungeonTileset();
    renderer->SpawnerPrefab = {LevelTemplates::SPAWNER};
    renderer->generator = front;
    // The overlay is a function static, so this pointer stays valid after the scene is gone.
    renderer->LoadingOverlay = &LoadingScreen::Overlay();
    auto* handler = dungeon->AddComponent<KorvanLevelHandler>();
    handler->DungeonRenderer = renderer;
    handler->Session = session;
    dungeon->AddComponent<KorvanRoomRegistry>();
    dungeon->AddComponent<KorvanRoomDecor>();
    dungeon->AddComponent<KorvanRoomBackdrop>();
    auto* logs = dungeon->AddComponent<KorvanPipeLogs>();
    logs->ArrivalLog = {LevelTemplates::ARRIVAL_LOG};
    logs->ReturnLog = {LevelTemplates::RETURN_LOG};
    AddMinimap(*dungeon, *handler);

    // Run after all the objects above exist, so a part can look them up. Empty entries are skipped
    // because calling an empty std::function throws.
    for (const auto& part : options.ExtraParts)
        if (part) part(scene);
}

// The order in which Screens is filled is the number passed to LoadingScreen::Open: 0 is the plain
// panel, 1 the dungeon panel. Both are built active, and LoadingScreen::Start leaves only the
// requested one on.
void BuildLoadingScene(Engine::Scene& scene) {
    const auto& art = LevelArt::Get();
    using Engine::Color;
    Engine::GameObject* canvas = Engine::Ui::CreateCanvas(scene, "LoadingCanvas", 200);
    auto* screen = canvas->AddComponent<LoadingScreen>();
    Engine::Image* backdrop =
        Engine::Ui::CreateImage(*canvas, "Backdrop", {{0.5f, 0.5f}, {0, 0}, {REF_W, REF_H}}, Color::FromHex("#0e0b16"));
    (void)backdrop;

    // Screen 0: a plain "loading" panel.
    Engine::GameObject* plain = Engine::Ui::CreateElement(*canvas, "Plain", {{0.5f, 0.5f}, {0, 0}, {REF_W, REF_H}});
    GameText(*plain, "Label", {{0.5f, 0.5f}, {0, 0}, {900, 120}}, "Loading...", 60, Color::FromHex("#e8dcff"));
    screen->Screens.emplace_back(plain);

    // Screen 1: the dungeon being built, with its progress bar.
    Engine::GameObject* dungeon = Engine::Ui::CreateElement(*canvas, "Dungeon", {{0.5f, 0.5f}, {0, 0}, {REF_W, REF_H}});
    Engine::Ui::CreateImage(*dungeon, "Panel", {{0.5f, 0.5f}, {0, 0}, {1100, 520}}, Color::White(), art.LoadingPanel);
    GameText(*dungeon, "Title", {{0.5f, 0.5f}, {0, -160}, {1000, 100}}, "Digging the dungeon...", 60,
             Color::FromHex("#e8dcff"));
    Engine::GameObject* paws = Engine::Ui::CreateElement(*dungeon, "Paws", {{0.5f, 0.5f}, {0, 10}, {600, 120}});
    auto* hop = paws->AddComponent<LoadingPaws>();
    for (int i = 0; i < 5; ++i) {
        // Starting places of the row; LoadingPaws::Update writes the same x values each frame, so
        // change both together.
        Engine::Image* paw =
            Engine::Ui::CreateImage(*paws, "Paw", {{0.5f, 0.5f}, {static_cast<float>(i) * 110 - 220, 0}, {84, 84}},
                                    Color::FromHex("#b9a8e0"), art.PawPrint);
        hop->Paws.emplace_back(&paw->Object());
    }
    Engine::Ui::CreateImage(*dungeon, "BarFrame", {{0.5f, 0.5f}, {0, 150}, {820, 64}}, Color::White(),
                            art.LoadingBarFrame);
    // The fill is 24 units smaller than its frame both ways, which leaves a rim of 12 units on
    // each side.
    Engine::Image* bar = Engine::Ui::CreateImage(*dungeon, "Bar", {{0.5f, 0.5f}, {0, 150}, {796, 40}}, Color::White(),
                                                 art.LoadingBarFill);
    bar->FillMethod = Engine::Image::FillMethodEnum::Horizontal;
    // Starts empty; from here LoadingScreen::Update moves it towards Progress.
    bar->FillAmount = 0;
    screen->LoadingBar = bar;
    screen->Screens.emplace_back(dungeon);
}
} // namespace Pups
