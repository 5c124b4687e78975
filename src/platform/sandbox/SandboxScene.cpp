/*
 * Builds the "Sandbox" scene, which shows sprites, animation, particles and UI widgets side by
 * side. BuildSandbox creates the SandboxDriver first; BuildWorld and BuildUi then create the
 * objects and leave handles to the changing ones in it. From there the driver keeps things going:
 * FixedUpdate moves the runner, Update refreshes the bar, the dial, the bursts and the field's
 * echo, and Clicked answers the button. The driver looks its handles up at each use and skips an
 * object that is gone.
 */
#include "platform/sandbox/SandboxScene.h"

#include <cmath>
#include <string>

#include "platform/anim/Animator.h"
#include "platform/anim/ParticleEmitter.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/picture/Camera.h"
#include "platform/picture/SpriteRenderer.h"
#include "platform/picture/UiFactory.h"
#include "platform/sandbox/SandboxArt.h"

namespace Engine {

namespace {

const Color PANEL = Color::FromBytes(24, 30, 48, 220);
const Color ACCENT = Color::FromHex("#ff9800");
const Color TEXT = Color::FromHex("#f5f5f5");

/// Runs the sandbox: a puppy trotting to and fro in physics steps, bars
/// that fill with time, apples bursting every second, the click counter.
class SandboxDriver : public Component {
public:
    Handle<GameObject> Runner;
    Handle<Image> Bar;
    Handle<Image> Dial;
    Handle<Text> BarLabel;
    Handle<ParticleEmitter> Burst;
    Handle<Text> ClickLabel;
    Handle<Text> FieldEcho;
    Handle<InputField> Field;
    Handle<Animator> RunnerAnimator;
    int Clicks = 0;

    // Called by the listener that BuildUi puts on the button. Besides counting, it sets the "Hop"
    // trigger that the transition in RunnerController waits for, so the name must match there.
    void Clicked() {
        ++Clicks;
        if (Text* t = ClickLabel.Get()) t->SetText("Clicks: " + std::to_string(Clicks));
        if (Animator* a = RunnerAnimator.Get()) a->SetTrigger("Hop");
    }

protected:
    void FixedUpdate() override {
        // Moving in physics steps is what the smoothing between steps is for.
        if (GameObject* r = Runner.Get()) {
            float t = float(Time::GameTime());
            // The place comes from the clock rather than from adding up steps, so it cannot drift.
            // It swings between -5.0 and -1.4 and starts at -3.2, where BuildWorld puts the
            // runner.
            float x = -3.2f + 1.8f * std::sin(t * 0.8f);
            // The cosine has the sign of the runner's speed. The puppy is painted facing right, so
            // it is flipped while this is negative.
            float dx = std::cos(t * 0.8f);
            r->transform.SetPosition({x, -3.5f, 0});
            if (auto* sr = r->GetComponent<SpriteRenderer>()) sr->FlipX = dx < 0;
        }
    }
    void Update() override {
        float t = float(Time::GameTime());
        // Stays between 0.05 and 0.95, so the label runs from 5% to 95% and the bar is never quite
        // empty or full.
        float fill = 0.5f + 0.45f * std::sin(t * 1.3f);
        if (Image* b = Bar.Get()) b->SetFillAmount(fill);
        if (Text* l = BarLabel.Get()) l->SetText(std::to_string(int(std::lround(fill * 100))) + "%");
        // Climbs from 0.2 towards 1 in four seconds, then drops back: at t = 6 the remainder is
        // 0.5 and the dial shows 0.6.
        if (Image* d = Dial.Get()) d->SetFillAmount(std::fmod(t * 0.25f, 1.0f) * 0.8f + 0.2f);
        sinceBurst += Time::DeltaTime();
        // The first update bursts at once, later ones when half a second has gathered. The counter
        // restarts from zero, so frames of 0.2 s give a burst every 0.6 s.
        if (sinceBurst >= 0.5f || !burstOnce) {
            sinceBurst = 0;
            burstOnce = true;
            if (ParticleEmitter* p = Burst.Get()) p->Emit(16);
        }
        if (InputField* f = Field.Get())
            if (Text* e = FieldEcho.Get())
                e->SetText(f->IsFocused() ? "Typing: " + f->GetText() : "Name: " + f->GetText());
    }

private:
    float sinceBurst = 0;
    bool burstOnce = false;
};

// The order decides which sprite covers which, the higher one in front. Scale applies to x and y
// alike and leaves z at 1.
GameObject* MakeSprite(Scene& scene, const std::string& name, SpritePtr sprite, Vector3 at, int order,
                       const Color& tint = Color::White(), bool flip = false, float scale = 1) {
    GameObject* o = scene.CreateObject(name);
    o->transform.SetPosition(at);
    o->transform.SetLocalScale({scale, scale, 1});
    auto* r = o->AddComponent<SpriteRenderer>();
    r->Sprite = std::move(sprite);
    r->SortingOrder = order;
    r->Tint = tint;
    r->FlipX = flip;
    return o;
}

// Builds two states: "Run" cycles the frames, and the trigger leads to "Hop", which returns by
// itself when its clip ends. `run` needs at least two frames, because the hop shows the second.
std::shared_ptr<AnimatorController> RunnerController(const std::vector<SpritePtr>& run) {
    auto c = std::make_shared<AnimatorController>();
    c->AddTrigger("Hop");
    c->AddState("Run", AnimationClip::FromFrames("Run", run, 10));
    AnimationClip hop = AnimationClip::FromFrames("Hop", {run[1]}, 10, false);
    // Begins and ends at 1.2, the scale BuildWorld gives the runner, so the puppy does not jump in
    // size when the hop starts or stops. Change the two together.
    hop.AddTrack(AnimatedProperty::ScaleY, {{0, 1.2f}, {0.15f, 1.5f}, {0.3f, 1.2f}});
    // One frame at 10 per second would last only 0.1 s; the clip has to cover the whole scale
    // track.
    hop.Length = 0.3f;
    c->AddState("Hop", std::move(hop));
    c->AddTransition("Run", "Hop").When("Hop");
    c->AddTransition("Hop", "Run").AtExit();
    return c;
}

void BuildWorld(Scene& scene, SandboxDriver& driver) {
    GameObject* camObj = scene.CreateObject("Main Camera");
    camObj->SetTag("MainCamera");
    camObj->transform.SetPosition({0, 0, -10});
    auto* cam = camObj->AddComponent<Camera>();
    cam->OrthographicSize = 5;
    cam->BackgroundColor = Color::FromHex("#5d8fc9");

    SpritePtr ground[2] = {SandboxArt::GroundTile(true), SandboxArt::GroundTile(false)};
    // Tiles are one unit wide and pivot at their centre. The upper row at y -4 thus has its top at
    // -3.5, the height at which the puppies, pivoted at their feet, are placed.
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 20; ++i)
            MakeSprite(scene, "Ground", ground[row], {-9.0f + float(i), -4.0f - float(row), 0}, 0);

    // Three puppies in a row overlap: the higher sorting order stands in front.
    auto fawn = SandboxArt::PuppyRun(Color::FromHex("#c8894e"));
    auto grey = SandboxArt::PuppyRun(Color::FromHex("#9e9e9e"));
    auto white = SandboxArt::PuppyRun(Color::FromHex("#f4f4f4"));
    // At scale 1.5 a puppy is 2 units wide but stands 1 unit from the next, which makes them
    // overlap. The orders 1, 3, 2 put the middle one in front.
    MakeSprite(scene, "PuppyBack", fawn[0], {-8.0f, -3.5f, 0}, 1, Color::White(), false, 1.5f);
    MakeSprite(scene, "PuppyFront", grey[0], {-7.0f, -3.5f, 0}, 3, Color::White(), true, 1.5f);
    // White fur lets the tint show as it is.
    MakeSprite(scene, "PuppyTinted", white[0], {-6.0f, -3.5f, 0}, 2, Color::FromHex("#6fa8ff"), false, 1.5f);

    GameObject* runner = MakeSprite(scene, "Runner", fawn[0], {-3.2f, -3.5f, 0}, 5, Color::White(), false, 1.2f);
    auto* anim = runner->AddComponent<Animator>();
    anim->SetController(RunnerController(fawn));
    driver.Runner = runner->GetHandle();
    driver.RunnerAnimator = Handle<Animator>(anim);

    MakeSprite(scene, "Apple", SandboxArt::Apple(), {-0.4f, -3.2f, 0}, 1, Color::White(), false, 2);

    GameObject* burst = scene.CreateObject("Burst");
    burst->transform.SetPosition({-3.0f, 0.5f, 0});
    auto* emitter = burst->AddComponent<ParticleEmitter>();
    // A reference: the lines below change the emitter's own settings.
    ParticleSettings& ps = emitter->Settings();
    ps.Sprite = SandboxArt::Spark();
    ps.SpeedMin = 2;
    ps.SpeedMax = 4.5f;
    ps.AngleMin = 20;
    ps.AngleMax = 160;
    ps.Gravity = {0, -6};
    ps.SizeStart = 0.35f;
    ps.SizeEnd = 0.1f;
    ps.ColorStart = Color::FromHex("#ffeb3b");
    // Alpha 0 at the end lets the sparks fade out instead of vanishing at once.
    ps.ColorEnd = Color::FromHex("#ff5722").WithAlpha(0);
    // Above the runner's 5, so sparks pass in front of it.
    emitter->SortingOrder = 10;
    driver.Burst = Handle<ParticleEmitter>(emitter);
}

void BuildUi(Scene& scene, SandboxDriver& driver) {
    GameObject* canvas = Ui::CreateCanvas(scene, "Canvas");
    SpritePtr panelSprite = SandboxArt::RoundedPanel();
    Ui::CreateText(*canvas, "Title", {{0, 0}, {40, 24}, {1000, 80}, {0, 0}}, "Dungeon Pups - Sandbox", 60, TEXT)->Bold =
        true;

    Image* side = Ui::CreateImage(*canvas, "Side", {{1, 0}, {-30, 30}, {760, 1020}, {1, 0}}, PANEL);
    GameObject& s = side->Object();

    // The button counts its clicks into the label beside it.
    Button* button =
        Ui::CreateButton(s, "ClickButton", {{0, 0}, {30, 30}, {320, 90}, {0, 0}}, "Click me", ACCENT, panelSprite);
    // The listener holds a plain pointer to the driver, so it must not run after the driver is
    // destroyed.
    button->OnClick.AddListener(&driver, [d = &driver] { d->Clicked(); });
    driver.ClickLabel =
        Handle<Text>(Ui::CreateText(s, "ClickCount", {{0, 0}, {380, 30}, {360, 90}, {0, 0}}, "Clicks: 0", 44, TEXT));

    Ui::CreateText(s, "BarTitle", {{0, 0}, {30, 140}, {400, 50}, {0, 0}}, "Filling bar", 32, TEXT);
    Ui::CreateImage(s, "BarBack", {{0, 0}, {30, 190}, {560, 44}, {0, 0}}, Color::FromBytes(0, 0, 0, 150));
    // Same rectangle as "BarBack", whose dark colour shows wherever the bar is not filled.
    Image* bar = Ui::CreateImage(s, "Bar", {{0, 0}, {30, 190}, {560, 44}, {0, 0}}, Color::White());
    bar->FillMethod = Image::FillMethodEnum::Horizontal;
    bar->Gradient =
        Gradient({{0, Color::FromHex("#e53935")}, {0.5f, Color::FromHex("#fdd835")}, {1, Color::FromHex("#43a047")}});
    bar->GradientVertical = false;
    driver.Bar = Handle<Image>(bar);
    // Left empty here, since the driver's Update writes the percentage.
    driver.BarLabel =
        Handle<Text>(Ui::CreateText(s, "BarValue", {{0, 0}, {600, 190}, {130, 44}, {0, 0}}, "", 32, TEXT));

    Image* dialBack = Ui::CreateImage(s, "DialBack", {{0, 0}, {610, 30}, {110, 110}, {0, 0}},
                                      Color::FromBytes(0, 0, 0, 120), SandboxArt::Apple());
    // A child stretched over the dim apple, so the sweep uncovers a bright copy exactly on top of
    // it.
    Image* dial = Ui::CreateImage(dialBack->Object(), "Dial", {}, Color::White(), SandboxArt::Apple());
    dial->GetComponent<RectTransform>()->Stretch();
    dial->FillMethod = Image::FillMethodEnum::Radial360;
    driver.Dial = Handle<Image>(dial);

    Ui::CreateText(s, "ListTitle", {{0, 0}, {30, 260}, {400, 50}, {0, 0}}, "Scroll list", 32, TEXT);
    ScrollRect* list =
        Ui::CreateScrollList(s, "List", {{0, 0}, {30, 310}, {700, 300}, {0, 0}}, Color::FromBytes(255, 255, 255, 40));
    GameObject& content = list->Content->Object();
    for (int i = 1; i <= 20; ++i) {
        // Odd and even rows alternate in colour so that scrolling is easy to see.
        Color row = i % 2 ? Color::FromHex("#3949ab") : Color::FromHex("#5c6bc0");
        Image* r = Ui::CreateImage(content, "Row" + std::to_string(i), {{0, 0}, {}, {100, 56}, {0, 0}}, row);
        Text* t = Ui::CreateText(r->Object(), "Label", {}, "Room " + std::to_string(i), 30, TEXT);
        t->GetComponent<RectTransform>()->Stretch(20, 0, 0, 0);
    }
    // Set after the rows exist, because a share of the scroll range depends on how tall the
    // content is.
    list->SetNormalizedPosition({0, 0.1f});

    Ui::CreateText(s, "FieldTitle", {{0, 0}, {30, 640}, {400, 50}, {0, 0}}, "Text field", 32, TEXT);
    InputField* field = Ui::CreateInputField(s, "NameField", {{0, 0}, {30, 690}, {440, 70}, {0, 0}}, "Type a name...");
    // The driver's Update reads this back and shows "Name: Fido" until the field gets the focus.
    field->SetText("Fido");
    driver.Field = Handle<InputField>(field);
    driver.FieldEcho =
        Handle<Text>(Ui::CreateText(s, "FieldEcho", {{0, 0}, {490, 690}, {260, 70}, {0, 0}}, "", 28, TEXT));

    Ui::CreateText(s, "SliderTitle", {{0, 0}, {30, 780}, {400, 40}, {0, 0}}, "Slider", 32, TEXT);
    Slider* slider = Ui::CreateSlider(s, "Volume", {{0, 0}, {160, 785}, {440, 36}, {0, 0}},
                                      Color::FromBytes(0, 0, 0, 150), Color::FromHex("#26c6da"));
    slider->SetValue(0.65f);

    // The width of 700 leaves a margin of 8 on either side of the 684 wide text lines that
    // BuildSandboxInputPanel adds.
    GameObject* panel = Ui::CreateElement(s, "InputPanel", {{0, 0}, {30, 840}, {700, 150}, {0, 0}});
    panel->AddComponent<Image>()->Tint = Color::FromBytes(0, 0, 0, 90);
    BuildSandboxInputPanel(*panel);
}

} // namespace

void BuildSandbox(Scene& scene) {
    // The driver has to exist before the two builders run, as they store handles in it and the
    // button's listener points to it.
    GameObject* root = scene.CreateObject("Sandbox");
    auto* driver = root->AddComponent<SandboxDriver>();
    BuildWorld(scene, *driver);
    BuildUi(scene, *driver);
}

void RegisterSandboxScene() { SceneManager::Register("Sandbox", BuildSandbox); }

} // namespace Engine
