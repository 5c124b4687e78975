/*
 * Paints the pictures of the HUD and effects pixel by pixel and assembles the templates for the
 * player, its death particles, skull and jump puff, the touch controls and the camera.
 * RegisterGameplayContent stores the Build functions under names; when one runs, it receives a
 * root object and fills it with children and components. Templates and animation events are
 * matched by string, so a name has to be spelled alike at both ends. The animator controllers are
 * function-local statics, built on first use and then shared, while the stick, button and plate
 * pictures are painted anew whenever BuildControls runs.
 */
#include "gameplay/content/GameplayContent.h"

#include <cmath>

#include "gameplay/BixAnimator.h"
#include "gameplay/BixInputSystem.h"
#include "gameplay/BixInputSystemButton.h"
#include "gameplay/Cameras.h"
#include "gameplay/GameBarCounter.h"
#include "gameplay/HealthBar.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "gameplay/MobileStick.h"
#include "gameplay/SoundEmitter.h"
#include "gameplay/content/GameFont.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/anim/ParticleEmitter.h"
#include "platform/art/Paint.h"
#include "platform/audio/MadeSounds.h"
#include "platform/core/GameObject.h"
#include "platform/core/Templates.h"
#include "platform/physics/Physics.h"
#include "platform/picture/Camera.h"
#include "platform/picture/Canvas.h"
#include "platform/picture/Geometry.h"
#include "platform/picture/Image.h"
#include "platform/picture/PixelText.h"
#include "platform/picture/RectTransform.h"
#include "platform/picture/SpriteRenderer.h"
#include "platform/picture/UiFactory.h"

namespace Pups {
namespace {
using Engine::Bitmap;
using Engine::Color;
namespace Art = Engine::Art;

const Color INK = Color::FromHex("#241725");

/// Removes its object a while after it appears.
class TimedRemoval : public Engine::Component {
public:
    float Seconds = 2;

protected:
    // Seconds is read in Start rather than at creation, so a builder can still assign it after
    // AddComponent; BuildDeathParticles, for one, replaces the 2 with 2.5.
    void Start() override { Engine::Destroy(&Object(), Seconds); }
};

/// The jump puff: gone when its animation says so.
class PuffSmoke : public Engine::Component {
public:
    // The name in the table must equal the event name PuffController puts in its clip. If they
    // differed, the puff would stay until the one-second TimedRemoval set in BuildPuff.
    static const Engine::MessageTable& Messages() {
        static const auto table = Engine::MessageTable::Of<PuffSmoke>({{"SmokeDone", &PuffSmoke::SmokeDone}});
        return table;
    }
    // BuildPuff puts this component on the Cloud child, so the parent is destroyed to take the
    // entire puff along. An object without a parent removes itself.
    void SmokeDone() { Engine::Destroy(Object().Parent() ? Object().Parent() : &Object()); }
};

/// Bursts its particles once, on its first frame.
class BurstOnStart : public Engine::Component {
public:
    int Count = 30;

protected:
    void Start() override {
        // The emitter has to sit on this same object; without one, nothing is emitted.
        if (auto* e = GetComponent<Engine::ParticleEmitter>()) e->Emit(Count);
    }
};

Engine::SpritePtr Dot(int size, const Color& c) {
    Bitmap b(size, size);
    // The radius is one less than half the size, which leaves a margin at the edge. Size 32 gives
    // centre 16 and radius 15; size 5 gives centre 2 and radius 1 by integer division. Sizes below
    // 4 leave a radius of zero or less.
    Art::FillCircle(b, size / 2, size / 2, size / 2 - 1, c);
    return Engine::Sprite::FromBitmap(std::move(b), 0.5f, 0.5f, PUPPY_PIXELS_PER_UNIT);
}

std::vector<Engine::SpritePtr> PuffFrames() {
    std::vector<Bitmap> frames;
    const Color cloud = Color::FromHex("#eef0f6");
    for (int i = 0; i < 5; ++i) {
        Bitmap b(24, 12);
        // From frame to frame the circles grow and fade while the outer two move apart. Frame 0
        // has radius 2, outer centres at x 9 and 15 and alpha 1; frame 4 has radius 6, outer
        // centres at 5 and 19 and alpha 0.28.
        const int r = 2 + i;
        const float fade = 1.0f - 0.18f * float(i);
        Art::FillCircle(b, 12 - 3 - i, 8, r, cloud.WithAlpha(fade));
        Art::FillCircle(b, 12 + 3 + i, 8, r, cloud.WithAlpha(fade));
        Art::FillCircle(b, 12, 7 - i / 2, r, Art::Shade(cloud, 1.05f).WithAlpha(fade));
        // The last two frames get no outline, so the cloud loses its hard edge as it thins out.
        if (i < 3) Art::Outline(b, Color::FromHex("#9aa0b4").WithAlpha(fade));
        frames.push_back(std::move(b));
    }
    return Engine::Sprite::FromFrames(Art::PackFrames(frames), 0.5f, 1.0f, PUPPY_PIXELS_PER_UNIT, "puff");
}

Engine::AnimatorControllerPtr PuffController() {
    // Built on the first call and kept, so the frames are painted once however many puffs appear.
    static const Engine::AnimatorControllerPtr controller = [] {
        auto c = std::make_shared<Engine::AnimatorController>();
        Engine::AnimationClip clip = Engine::AnimationClip::FromFrames("Puff", PuffFrames(), 16, false);
        // The event sits at the very end of the clip, so the last frame is reached before the puff
        // goes. It has to be added before the clip is moved into the state below.
        clip.AddEvent(clip.Length, "SmokeDone");
        c->AddState("Puff", std::move(clip));
        return c;
    }();
    return controller;
}

/// A clip that only scales its object, evenly on both axes.
Engine::AnimationClip ScaleClip(std::string name, std::vector<Engine::Keyframe> keys, bool loop) {
    Engine::AnimationClip clip;
    clip.Name = std::move(name);
    // The keys must be non-empty and in time order, since the last one sets the clip's length. The
    // list is copied into the X track and moved into the Y track, so the Y track has to come last.
    clip.Length = keys.back().Time;
    clip.Loop = loop;
    clip.AddTrack(Engine::AnimatedProperty::ScaleX, keys);
    clip.AddTrack(Engine::AnimatedProperty::ScaleY, std::move(keys));
    return clip;
}

/// Scale 1 at rest, a quick squeeze while pressed.
Engine::AnimatorControllerPtr PressController() {
    static const Engine::AnimatorControllerPtr controller = [] {
        auto c = std::make_shared<Engine::AnimatorController>();
        c->AddTrigger("Pressed").AddTrigger("Normal");
        // Both keys hold 1, so this state writes scale 1 itself and undoes the squeeze left by
        // Pressed.
        c->AddState("Normal", ScaleClip("Normal", {{0, 1}, {0.1f, 1}}, true));
        c->AddState("Pressed", ScaleClip("Pressed", {{0, 1}, {0.08f, 0.86f}}, false));
        // Either state can be entered from any other and neither has an exit transition. A button
        // therefore stays in Pressed, whose scale ends at 0.86, until Normal is triggered.
        c->AddAnyStateTransition("Pressed").When("Pressed");
        c->AddAnyStateTransition("Normal").When("Normal");
        return c;
    }();
    return controller;
}

/// A heart swells and swaps its picture at the top of the swell.
Engine::AnimatorControllerPtr HeartController() {
    static const Engine::AnimatorControllerPtr controller = [] {
        auto c = std::make_shared<Engine::AnimatorController>();
        c->AddTrigger("Bop");
        Engine::AnimationClip bop = ScaleClip("Bop", {{0, 1}, {0.12f, 1.35f}, {0.24f, 1}}, false);
        // This is the time of the 1.35 key, so the two must move together; otherwise the picture
        // would change while the heart is still growing or already shrinking.
        bop.AddEvent(0.12f, "UpdateImageCallback");
        c->AddState("Idle", ScaleClip("Idle", {{0, 1}, {0.1f, 1}}, true));
        c->AddState("Bop", std::move(bop));
        c->AddAnyStateTransition("Bop").When("Bop");
        // The way back needs no trigger. Bop ends at scale 1, which is what Idle holds, so the
        // change of state causes no visible jump.
        c->AddTransition("Bop", "Idle").AtExit();
        return c;
    }();
    return controller;
}

Bitmap Disc(int size, const Color& fill, const Color& rim, float alpha) {
    Bitmap b(size, size);
    // Size 64 gives a rim radius of 30 and a fill radius of 27, so the rim is three pixels wide
    // before upscaling. The fill is painted over the rim and the lighter ellipse, 30 by 15 at (17,
    // 6), over the fill, so the order of the three calls matters. Sizes below 12 leave no fill
    // radius.
    const int r = size / 2 - 2;
    Art::FillCircle(b, size / 2, size / 2, r, rim.WithAlpha(alpha));
    Art::FillCircle(b, size / 2, size / 2, r - 3, fill.WithAlpha(alpha));
    Art::FillEllipse(b, size / 2 - r / 2, size / 2 - r + 4, r, r / 2, Art::Shade(fill, 1.25f).WithAlpha(alpha));
    return b;
}

Engine::SpritePtr StickBase() {
    Bitmap b = Disc(64, Color::FromHex("#2b2340"), Color::FromHex("#8c7fb8"), 0.55f);
    for (int i = 0; i < 4; ++i) {
        // Four little arrow notches.
        const int c = 32;
        const Color n = Color::FromHex("#d9d2f2").WithAlpha(0.8f);
        // Bitmap y runs downward, so this is the top notch, its base at y 10 and its tip at y 5.
        // The others mirror it within the 64 pixels: 64 - 10 = 54 and 64 - 5 = 59.
        if (i == 0) Art::FillPolygon(b, {{c - 4, 10}, {c + 4, 10}, {c, 5}}, n);
        if (i == 1) Art::FillPolygon(b, {{c - 4, 54}, {c + 4, 54}, {c, 59}}, n);
        if (i == 2) Art::FillPolygon(b, {{10, c - 4}, {10, c + 4}, {5, c}}, n);
        if (i == 3) Art::FillPolygon(b, {{54, c - 4}, {54, c + 4}, {59, c}}, n);
    }
    // 64 pixels times 4 make 256, the size BuildControls gives StickBackground, so the picture is
    // shown without further scaling.
    return Engine::Sprite::FromBitmap(Art::Upscale(b, 4));
}

Engine::SpritePtr StickKnob() {
    Bitmap b = Disc(30, Color::FromHex("#f3efff"), Color::FromHex("#6b5fa0"), 1);
    // A paw print on the knob.
    const Color paw = Color::FromHex("#b7abdf");
    Art::FillEllipse(b, 10, 14, 10, 8, paw);
    // Three toes at x 10, 15 and 20 above the pad. The middle one has the smaller y and so sits a
    // pixel higher.
    for (int i = 0; i < 3; ++i) Art::FillCircle(b, 10 + i * 5, 10 - (i == 1 ? 1 : 0), 2, paw);
    return Engine::Sprite::FromBitmap(Art::Upscale(b, 4));
}

Engine::SpritePtr ButtonFace(const Color& fill, bool jump) {
    Bitmap b = Disc(44, fill, Art::Shade(fill, 0.55f), 0.9f);
    const Color icon = Color::FromHex("#fffaf0");
    if (jump) {
        // An upward arrow, symmetric about the disc's centre column 22: tip at y 9, head widening
        // to x 11 and 33 at y 21, and a stem from x 18 to 26 that ends at y 32.
        Art::FillPolygon(b, {{22, 9}, {33, 21}, {26, 21}, {26, 32}, {18, 32}, {18, 21}, {11, 21}}, icon);
    } else {
        // A bone: the action button.
        Art::FillRect(b, 14, 19, 16, 6, icon);
        // The two x and two y values combine into four knobs, one at each corner of the shaft.
        for (int x : {13, 31})
            for (int y : {18, 26}) Art::FillCircle(b, x, y, 3, icon);
    }
    Art::Outline(b, INK.WithAlpha(0.6f));
    return Engine::Sprite::FromBitmap(Art::Upscale(b, 4));
}

Engine::SpritePtr Heart(bool filled) {
    Bitmap b(13, 12);
    const Color red = filled ? Color::FromHex("#e8364a") : Color::FromHex("#4a3348");
    Art::FillCircle(b, 3, 3, 3, red);
    Art::FillCircle(b, 9, 3, 3, red);
    Art::FillPolygon(b, {{0, 4}, {12, 4}, {6, 11}}, red);
    // The comma joins both highlight pixels into one statement, so the condition guards the pair
    // and an empty heart gets neither.
    if (filled) b.Blend(3, 2, Color::FromHex("#ffc2c8")), b.Blend(2, 3, Color::FromHex("#ffc2c8"));
    Art::Outline(b, INK);
    return Engine::Sprite::FromBitmap(Art::Upscale(b, 5));
}

// One pixel is enough for a flat colour, since the image showing it stretches it over its own
// rectangle.
Engine::SpritePtr Pixel(const Color& c) { return Engine::Sprite::FromBitmap(Bitmap(1, 1, Engine::ToRgba8(c))); }

BixInputSystemButton* MakeButton(Engine::GameObject& parent, const char* name, Engine::Vector2 position, float size,
                                 Engine::SpritePtr face, Engine::DesktopButton key) {
    // Anchor (1, 1) is the bottom right corner, with y growing downward. JumpButton's position of
    // (-170, -170) therefore puts its centre 170 to the left of that corner and 170 above it.
    Engine::Image* image =
        Engine::Ui::CreateImage(parent, name, {{1, 1}, position, {size, size}, {0.5f, 0.5f}}, Color::White(), face);
    Engine::GameObject& o = image->Object();
    o.AddComponent<Engine::Animator>()->SetController(PressController());
    Engine::Image* cooldown =
        Engine::Ui::CreateImage(o, "Cooldown", {{0.5f, 0.5f}, {}, {size, size}},
                                Color::FromHex("#10081a").WithAlpha(0.55f), Dot(32, Color::White()));
    cooldown->FillMethod = Engine::Image::FillMethodEnum::Radial360;
    // At zero no shade shows, so a new button looks ready. The shade is a child of the button and
    // shrinks with it while pressed.
    cooldown->FillAmount = 0;
    // The shade lies over the button's face, so it must not take the touches meant for the button.
    cooldown->RaycastTarget = false;
    auto* button = o.AddComponent<BixInputSystemButton>();
    button->Icon = image;
    button->CooldownImage = cooldown;
    button->TransparentImage = Pixel(Color::Clear());
    button->BindingKeyCode = key;
    return button;
}

Engine::SpritePtr AppleIcon(bool golden) {
    Bitmap b(14, 14);
    const Color skin = golden ? Color::FromHex("#f2c230") : Color::FromHex("#d8283c");
    // Two circles of radius 5, their centres three pixels apart, merge into one wide body. The
    // golden variant differs in the skin colour and in the highlights shaded from it; the shape is
    // the same.
    Art::FillCircle(b, 5, 8, 5, skin);
    Art::FillCircle(b, 8, 8, 5, skin);
    Art::FillRect(b, 6, 1, 2, 4, Color::FromHex("#6a4020"));
    Art::FillEllipse(b, 8, 1, 5, 3, Color::FromHex("#4fb04a"));
    b.Blend(4, 6, Art::Shade(skin, 1.6f)), b.Blend(4, 7, Art::Shade(skin, 1.6f)), b.Blend(5, 6, Art::Shade(skin, 1.6f));
    Art::Outline(b, INK);
    return Engine::Sprite::FromBitmap(Art::Upscale(b, 5));
}

Engine::SpritePtr KeyIcon() {
    Bitmap b(16, 10);
    const Color gold = Color::FromHex("#f0c53c");
    Art::FillCircle(b, 4, 5, 4, gold);
    Art::FillCircle(b, 4, 5, 1, Color::Clear());
    Art::FillRect(b, 8, 4, 7, 2, gold);
    Art::FillRect(b, 12, 6, 2, 3, gold);
    Art::FillRect(b, 9, 6, 1, 2, gold);
    Art::Outline(b, INK);
    return Engine::Sprite::FromBitmap(Art::Upscale(b, 5));
}

Engine::SpritePtr PauseFace() {
    Bitmap b = Disc(30, Color::FromHex("#5b4d8a"), Color::FromHex("#2b2340"), 0.9f);
    const Color bar = Color::FromHex("#fffaf0");
    // The bars cover x 10 to 13 and 16 to 19, with a gap of two pixels around the disc's centre at
    // 15.
    Art::FillRect(b, 10, 9, 4, 12, bar);
    Art::FillRect(b, 16, 9, 4, 12, bar);
    Art::Outline(b, INK.WithAlpha(0.6f));
    return Engine::Sprite::FromBitmap(Art::Upscale(b, 4));
}

/// A rounded dark plate behind the HUD's texts, so they read over any room.
Engine::SpritePtr Plate() {
    Bitmap b(24, 12);
    const Color fill = Color::FromHex("#1a1328").WithAlpha(0.6f);
    // Three overlapping rectangles step the corners: row 0 covers x 2 to 21, row 1 covers 1 to 22,
    // and rows 2 to 9 the full width of 24.
    Art::FillRect(b, 2, 0, 20, 12, fill);
    Art::FillRect(b, 0, 2, 24, 8, fill);
    Art::FillRect(b, 1, 1, 22, 10, fill);
    return Engine::Sprite::FromBitmap(Art::Upscale(b, 4));
}

Engine::PixelText* HudText(Engine::GameObject& parent, std::string name, const Engine::Ui::Placement& at,
                           std::string text, float size, Engine::TextAlign align) {
    auto* t = Engine::Ui::CreateElement(parent, std::move(name), at)->AddComponent<Engine::PixelText>();
    // The text stores a pointer, which stays valid because GameFont returns a reference to one
    // shared font.
    t->Font = &GameFont();
    t->Content = std::move(text);
    t->FontSize = size;
    t->Tint = Color::FromHex("#fff6e0");
    t->Align = align;
    return t;
}

/// Scale 1 at rest, a short swell on "Bop".
Engine::AnimatorControllerPtr CounterController() {
    static const Engine::AnimatorControllerPtr controller = [] {
        auto c = std::make_shared<Engine::AnimatorController>();
        c->AddTrigger("Bop");
        c->AddState("Idle", ScaleClip("Idle", {{0, 1}, {0.1f, 1}}, true));
        // This works like the heart's Bop but carries no event, as no picture has to be swapped
        // halfway.
        c->AddState("Bop", ScaleClip("Bop", {{0, 1}, {0.1f, 1.25f}, {0.22f, 1}}, false));
        c->AddAnyStateTransition("Bop").When("Bop");
        c->AddTransition("Bop", "Idle").AtExit();
        return c;
    }();
    return controller;
}

/// An icon with a number beside it on a plate, top left under the hearts.
GameBarCounter* MakeCounter(Engine::GameObject& parent, const char* name, float x, Engine::SpritePtr icon,
                            bool withNumber) {
    // With a number, the icon runs from 14 to 74 and the text from 84 to 164, inside the 170.
    // Without one, the icon runs from 14 to 84, inside the 96. A change to either width has to
    // keep these sums within the plate.
    const float width = withNumber ? 170.0f : 96.0f;
    // The y of 128 leaves a gap of 12 under the HealthBar element, which spans 36 to 116.
    Engine::GameObject* o = Engine::Ui::CreateElement(parent, name, {{0, 0}, {x, 128}, {width, 76}, {0, 0}});
    Engine::Image* plate =
        Engine::Ui::CreateImage(*o, "Plate", {{0, 0}, {0, 0}, {width, 76}, {0, 0}}, Color::White(), Plate());
    plate->RaycastTarget = false;
    // The key is painted 16 by 10, so its slot of 70 by 44 keeps nearly that shape; the apples are
    // 14 by 14 and get a square.
    Engine::Image* picture = Engine::Ui::CreateImage(
        *o, "Icon", {{0, 0.5f}, {14, 0}, {withNumber ? 60.0f : 70.0f, withNumber ? 60.0f : 44.0f}, {0, 0.5f}},
        Color::White(), std::move(icon));
    picture->RaycastTarget = false;
    auto* counter = o->AddComponent<GameBarCounter>();
    auto* animator = o->AddComponent<Engine::Animator>();
    animator->SetController(CounterController());
    counter->Animator = animator;
    if (withNumber)
        counter->TextCounter =
            HudText(*o, "Count", {{0, 0.5f}, {84, 2}, {80, 60}, {0, 0.5f}}, "0", 44, Engine::TextAlign::Left);
    return counter;
}

void BuildControls(Engine::GameObject& root) {
    root.AddComponent<Engine::RectTransform>()->Stretch();
    root.AddComponent<Engine::Canvas>()->SortingOrder = 10;

    // The red flash over the whole screen when the puppy is hurt.
    Engine::Image* flash = Engine::Ui::CreateImage(root, "FlashBlood", {}, Color::White().WithAlpha(0),
                                                   Pixel(Color::FromHex("#c01830").WithAlpha(0.45f)));
    flash->Object().GetComponent<Engine::RectTransform>()->Stretch();
    // The image spans the screen even while its tint has alpha 0, so it must stay out of touch hit
    // testing. Its own pixel has alpha 0.45, so the room shows through even at full tint.
    flash->RaycastTarget = false;

    // Stick: floats to where the thumb lands on the left of the screen.
    Engine::Image* base = Engine::Ui::CreateImage(root, "StickBackground", {{0, 1}, {150, -110}, {256, 256}, {0, 1}},
                                                  Color::White(), StickBase());
    base->RaycastTarget = false;
    Engine::Image* knob = Engine::Ui::CreateImage(base->Object(), "StickKnob", {{0, 1}, {128, -128}, {120, 120}},
                                                  Color::White(), StickKnob());
    knob->RaycastTarget = false;
    auto* stick = root.AddComponent<MobileStick>();
    stick->Background = base->Object().GetComponent<Engine::RectTransform>();
    stick->Joystick = knob->Object().GetComponent<Engine::RectTransform>();
    // The background's pivot is its lower-left corner, and the knob is anchored to that corner at
    // the middle of the 256 square. Center repeats this point with y upward, hence 128 here where
    // the knob's placement says -128; the two must change together.
    stick->Center = {128, 128, 0};
    // At full deflection to the right the knob's centre is at 128 + 72 = 200. Its painted radius
    // of 13 pixels, upscaled by 4, adds 52, so it reaches 252 and stays within the 256 wide
    // background.
    stick->KnobTravel = 72;
    stick->Extension = {64, 64};
    // Scales to the left 45 % of the screen (the area is scaled by its own proportions).
    stick->Area = {0, 0, 1288, Engine::REFERENCE_HEIGHT};
    stick->InputColor = Engine::Gradient(Color::White().WithAlpha(0.55f), Color::White());

    // Measured from the right edge, the jump button spans -275 to -65 and the action button -502.5
    // to -337.5, which leaves 62.5 between them.
    auto* jump = MakeButton(root, "JumpButton", {-170, -170}, 210, ButtonFace(Color::FromHex("#49b86b"), true),
                            Engine::DesktopButton::Jump);
    auto* action = MakeButton(root, "ActionButton", {-420, -120}, 165, ButtonFace(Color::FromHex("#e48a2f"), false),
                              Engine::DesktopButton::Action);

    // Jumps and air jumps follow each other quickly; only the action waits.
    jump->Cooldown = 0;
    // Shots left of the power-up the action button fires.
    HudText(action->Object(), "AmmoCounter", {{1, 1}, {-10, -6}, {90, 50}, {1, 1}}, "", 40, Engine::TextAlign::Right);

    // The input system is given the stick and both buttons, so it is wired after they have been
    // created.
    auto* input = root.AddComponent<BixInputSystem>();
    input->MoveStick = stick;
    input->UIJumpButton = jump;
    input->UIActionButton = action;

    // The puppy's face, top left, with its hearts beside it.
    Engine::Image* face = Engine::Ui::CreateImage(root, "PlayerIconFrame", {{0, 0}, {24, 20}, {112, 112}, {0, 0}},
                                                  Color::White(), Dot(40, Color::FromHex("#2b2340").WithAlpha(0.8f)));
    face->RaycastTarget = false;
    Engine::Image* icon =
        Engine::Ui::CreateImage(face->Object(), "PlayerIcon", {{0.5f, 0.5f}, {0, 0}, {96, 96}}, Color::White());
    icon->RaycastTarget = false;
    // No sprite is set here. Keeping the aspect lets a portrait of another shape fit the 96 by 96
    // square undistorted.
    icon->PreserveAspect = true;

    // Apples, golden apples and, once found, the door key.
    MakeCounter(root, "AppleCounter", 150, AppleCounterIcon(false), true);
    MakeCounter(root, "GoldenAppleCounter", 334, AppleCounterIcon(true), true);
    // Plate and icon are children of the counter's object, so deactivating that object hides them
    // together.
    MakeCounter(root, "KeyCounter", 518, KeyIcon(), false)->Object().SetActive(false);

    // The run's time, top right under the map and pause buttons: the top
    // centre is where a room's ceiling hole shows.
    Engine::Image* timePlate =
        Engine::Ui::CreateImage(root, "TimePlate", {{1, 0}, {-30, 178}, {300, 84}, {1, 0}}, Color::White(), Plate());
    timePlate->RaycastTarget = false;
    HudText(timePlate->Object(), "TimeLabel", {{0.5f, 0.5f}, {0, 2}, {300, 70}}, "", 52, Engine::TextAlign::Center);

    // Pause, top right (the keyboard's Escape and the pad's Start do the same).
    Engine::Ui::CreateButton(root, "PauseButton", {{1, 0}, {-84, 70}, {110, 110}}, "", Color::White(), PauseFace());

    // Hearts, top left beside the face.
    Engine::GameObject* bar = Engine::Ui::CreateElement(root, "HealthBar", {{0, 0}, {130, 36}, {600, 80}, {0, 0}});
    auto* health = bar->AddComponent<HealthBar>();
    (void)health;
    // Both pictures are painted once here and shared by the six hearts.
    const auto full = Heart(true), empty = Heart(false);
    // The six is fixed here and not derived from PlayerTunables::MaxHealth. The hearts are 70 wide
    // and 82 apart, which leaves 12 between neighbours; the last is placed at 40 + 5 * 82 = 450,
    // inside the bar's 600.
    for (int i = 0; i < 6; ++i) {
        Engine::Image* img =
            Engine::Ui::CreateImage(*bar, "Heart" + std::to_string(i),
                                    {{0, 0.5f}, {40.0f + float(i) * 82, 0}, {70, 65}}, Color::White(), empty);
        img->RaycastTarget = false;
        img->Object().AddComponent<Engine::Animator>()->SetController(HeartController());
        auto* icon = img->Object().AddComponent<HealthIcon>();
        icon->FilledHearth = full;
        icon->EmptyHearth = empty;
    }
}

void BuildPlayer(Engine::GameObject& root) {
    using T = PlayerTunables;
    root.SetTag("Player");
    auto* cc = root.AddComponent<Engine::CharacterController>();
    cc->SetRadius(T::ControllerRadius);
    cc->SetHeight(T::ControllerHeight);
    cc->SetSkinWidth(T::SkinWidth);
    cc->SetSlopeLimit(45);

    auto* sfx = root.AddComponent<SoundEmitter>();
    auto* audio = root.AddComponent<PlayerAudioContainer>();
    audio->OnHitBySlash = Engine::MadeSounds::Get("slash");
    audio->OnHitDefault = Engine::MadeSounds::Get("hit");
    audio->OnJump = Engine::MadeSounds::Get("jump");
    audio->OnKilled = Engine::MadeSounds::Get("death");
    audio->StepLoop = Engine::MadeSounds::Get("footsteps");
    audio->OnGrip = Engine::MadeSounds::Get("grip");

    // Sprites: the body stands on the controller's bottom, the head
    // sits forward over the shoulders.
    const float feet = -T::ControllerHeight / 2;
    Engine::GameObject* body = root.CreateChild("Body");
    body->transform.SetLocalPosition({-0.25f, feet, 0});
    auto* bodyRenderer = body->AddComponent<Engine::SpriteRenderer>();
    // The sorting orders work across templates: the jump puff at 19 lies behind the body, then
    // come the head at 21, blood at 25, death particles at 30 and the skull at 31.
    bodyRenderer->SortingOrder = 20;
    Engine::GameObject* head = root.CreateChild("Head");
    head->transform.SetLocalPosition({0.9f, feet + 2.5f, 0});
    auto* headRenderer = head->AddComponent<Engine::SpriteRenderer>();
    headRenderer->SortingOrder = 21;

    auto* animator = root.AddComponent<BixAnimator>();
    animator->BodyTransform = body;
    animator->HeadTransform = head;
    animator->AnimationSpeed = 3;
    animator->SetCharacter(TemplatePuppy());
    {
        // The nose (the head sprite's front column) at the capsule's front,
        // and in the wall pose the hind paws (the body's back column) at its back.
        const float headFront = TemplatePuppy().HeadSprites.Stand.front()->WorldWidth() / 2;
        const float bodyBack = TemplatePuppy().BodySprites.Wall.front()->WorldWidth() / 2;
        // Reads the head's local position, so the head must be placed before this. If the radius
        // were 1 and headFront 0.7, the nose would be at 0.9 + 0.7 = 1.6, and a shift of -0.6
        // would bring it back to 1.
        animator->ShiftAhead = T::ControllerRadius - (head->transform.LocalPosition().x + headFront);
        // The mirrored case: with a radius of 1 and bodyBack at 1.2, the back column would be at
        // -0.25 - 1.2 = -1.45, and a shift of 0.45 would bring it to -1.
        animator->ShiftOnWall = -T::ControllerRadius - (body->transform.LocalPosition().x - bodyBack);
    }

    // Stomp volumes for enemies: feet and head.
    Engine::GameObject* foot = root.CreateChild("Foot");
    auto* footBox = foot->AddComponent<Engine::BoxCollider>();
    footBox->SetSize({1.6f, 0.5f, 1});
    // The box spans feet - 0.05 to feet + 0.45. It reaches slightly below the controller's bottom,
    // so it can overlap something the puppy merely stands on.
    footBox->SetCenter({0, feet + 0.2f, 0});
    // As triggers, this box and the head sphere report overlaps without pushing, so they do not
    // disturb the controller's movement.
    footBox->SetTrigger(true);
    Engine::GameObject* headVolume = root.CreateChild("HeadVolume");
    auto* headSphere = headVolume->AddComponent<Engine::SphereCollider>();
    headSphere->SetRadius(0.8f);
    headSphere->SetCenter({0.6f, 1.0f, 0});
    headSphere->SetTrigger(true);

    // Unlike the death particles, this emitter has no BurstOnStart; it stays on the player and is
    // handed over as BloodHit below.
    Engine::GameObject* blood = root.CreateChild("BloodHit");
    auto* emitter = blood->AddComponent<Engine::ParticleEmitter>();
    // The reference matters: with a plain auto the values below would go into a copy and the
    // emitter would keep its defaults.
    auto& s = emitter->Settings();
    s.ColorStart = Color::FromHex("#d0203a");
    s.ColorEnd = Color::FromHex("#6a0a1a").WithAlpha(0);
    s.SpeedMin = 4, s.SpeedMax = 10, s.AngleMin = 30, s.AngleMax = 150;
    s.SizeStart = 0.45f, s.SizeEnd = 0.1f, s.Gravity = {0, -25};
    s.LifetimeMin = 0.3f, s.LifetimeMax = 0.7f;
    emitter->SortingOrder = 25;

    auto* player = root.AddComponent<LocalBunnyPlayer>();
    player->speed = T::Speed;
    player->jumpHeight = T::JumpHeight;
    player->GravityMul = T::GravityMul;
    player->slideFriction = T::SlideFriction;
    player->CanGrip = true;
    player->MaxHealth = T::MaxHealth;
    player->Health = T::MaxHealth;
    player->AudioSFX = sfx;
    player->AudioContainer = audio;
    player->BixAnimator = animator;
    player->FootCollider = footBox;
    player->HeadCollider = headSphere;
    player->BloodHit = emitter;
    // These three strings are names registered in RegisterGameplayContent; renaming a template
    // there means changing it here too.
    player->explosionParticlesPrefab = {"DeathParticles"};
    player->SkullPrefab = {"PlayerSkull"};
    player->SmokePrefab = {"JumpPuff"};
    player->PlayerName = "Player";
}

void BuildDeathParticles(Engine::GameObject& root) {
    auto* e = root.AddComponent<Engine::ParticleEmitter>();
    auto& s = e->Settings();
    // The dot is white so that the start and end colours below tint it without altering their hue.
    s.Sprite = Dot(5, Color::White());
    s.ColorStart = Color::FromHex("#fff3c4");
    s.ColorEnd = Color::FromHex("#e8364a").WithAlpha(0);
    s.SpeedMin = 6, s.SpeedMax = 16;
    s.SizeStart = 0.7f, s.SizeEnd = 0.1f;
    s.LifetimeMin = 0.5f, s.LifetimeMax = 1.1f;
    s.Gravity = {0, -18};
    s.SpawnRadius = 0.6f;
    e->SortingOrder = 30;
    root.AddComponent<BurstOnStart>()->Count = 40;
    root.AddComponent<SoundEmitter>();
    // The longest particle lives 1.1 seconds, so the burst is over well before the object goes.
    // The SoundEmitter sits on the same object, so a sound played there also has this long to
    // finish.
    root.AddComponent<TimedRemoval>()->Seconds = 2.5f;
}

void BuildSkull(Engine::GameObject& root) {
    // The picture is a child while the rigid body and collider sit on the root, so physics moves
    // the root and the picture follows.
    Engine::GameObject* picture = root.CreateChild("Sprite");
    auto* r = picture->AddComponent<Engine::SpriteRenderer>();
    r->Sprite = TemplatePuppy().Skull;
    r->SortingOrder = 31;
    auto* body = root.AddComponent<Engine::Rigidbody>();
    body->SetMass(1);
    auto* sphere = root.AddComponent<Engine::SphereCollider>();
    sphere->SetRadius(0.8f);
    root.AddComponent<TimedRemoval>()->Seconds = 4;
}

void BuildPuff(Engine::GameObject& root) {
    // Made at the puppy's centre; the cloud belongs at its paws.
    Engine::GameObject* cloud = root.CreateChild("Cloud");
    cloud->transform.SetLocalPosition({0, -PlayerTunables::ControllerHeight / 2, 0});
    auto* r = cloud->AddComponent<Engine::SpriteRenderer>();
    // One below the body's 20, so the cloud appears behind the puppy. No sprite is set, as the
    // frames come from the Puff clip.
    r->SortingOrder = 19;
    cloud->AddComponent<Engine::Animator>()->SetController(PuffController());
    cloud->AddComponent<PuffSmoke>();
    // Should the animation never report, the puff still goes.
    root.AddComponent<TimedRemoval>()->Seconds = 1;
}

void BuildCamera(Engine::GameObject& root) {
    root.SetTag("MainCamera");
    auto* camera = root.AddComponent<Engine::Camera>();
    camera->OrthographicSize = PlayerTunables::CameraSize;
    camera->BackgroundColor = Color::FromHex("#1a1526");
    // This builder sets the offset and look-ahead but assigns no target to follow.
    auto* follow = root.AddComponent<FollowCamera>();
    follow->Offset = {0, PlayerTunables::CameraOffsetY, PlayerTunables::CameraOffsetZ};
    follow->LookAhead = PlayerTunables::CameraLookAhead;
    root.AddComponent<ParallaxCamera>();
}
} // namespace

Engine::SpritePtr AppleCounterIcon(bool golden) {
    // Both icons are painted on the first call, whichever is asked for, and later calls share
    // them.
    static const Engine::SpritePtr red = AppleIcon(false), gold = AppleIcon(true);
    return golden ? gold : red;
}

void RegisterGameplayContent() {
    // The result is dropped here; BuildPlayer and BuildSkull call TemplatePuppy again when they
    // need its sprites.
    TemplatePuppy();
    Engine::Templates::Register("LocalBunnyPlayer", BuildPlayer);
    Engine::Templates::Register("DeathParticles", BuildDeathParticles);
    Engine::Templates::Register("PlayerSkull", BuildSkull);
    Engine::Templates::Register("JumpPuff", BuildPuff);
    Engine::Templates::Register("GameplayControls", BuildControls);
    Engine::Templates::Register("FollowCamera", BuildCamera);
}
} // namespace Pups
