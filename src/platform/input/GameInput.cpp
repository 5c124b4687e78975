/*
 * Joins SDL events, an optional script, the menus and the UI to one InputSystem. Window events go
 * to the UI first and then to the input system; the frame-begin hook runs FrameBegin, which
 * updates that input, rebuilds the touches in reference pixels and sends enters, exits and then
 * presses to the UI. Touches have y up while the UI wants y down, and ToReference converts between
 * the two.
 */
#include "platform/input/GameInput.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/picture/Canvas.h"
#include "platform/picture/Geometry.h"
#include "platform/picture/MenuNavigation.h"
#include "platform/picture/UiEventSystem.h"
#include "platform/picture/Window.h"

#include <SDL2/SDL.h>

#include <cstdlib>

namespace Engine {

namespace {
std::vector<GameInput*> alive;

/// Arrows, WASD, a pad's d-pad or stick steer the menus; Return, Space or
/// the pad's south button press; Escape or the pad's east button go back.
MenuKeys MenuKeysNow() {
    // With no GameInput alive this returns default MenuKeys, so the function can stay registered
    // as the key source after the last one is destroyed.
    GameInput* game = GameInput::Current();
    if (!game) return {};
    const DesktopControls& desktop = game->Input().Desktop();
    const StickVector stick = desktop.Stick();
    MenuKeys keys;
    // The stick must pass half its travel to count: 0.4 steers nowhere, 0.6 goes right. A diagonal
    // can set two directions at once.
    keys.Left = stick.x < -0.5f;
    keys.Right = stick.x > 0.5f;
    keys.Up = stick.y > 0.5f;
    keys.Down = stick.y < -0.5f;
    keys.Press = desktop.IsHeld(DesktopButton::Jump) || desktop.IsKeyDown(SDL_SCANCODE_RETURN) ||
                 desktop.IsKeyDown(SDL_SCANCODE_KP_ENTER);
    keys.Back = desktop.IsHeld(DesktopButton::Back) || desktop.IsKeyDown(SDL_SCANCODE_ESCAPE);
    return keys;
}
} // namespace

GameInput* GameInput::Current() { return alive.empty() ? nullptr : alive.back(); }

GameInput::GameInput(Runtime& runtime, Window* window, UiEventSystem* ui, InputSystem::Options options)
    : input(options), runtime(runtime), window(window), ui(ui) {
    if (ui) {
        // Fingers reach the UI from here; SDL must not also turn them into mouse clicks.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        ui->TrackHover = false;
    }
    input.SetHitTest([this](ScreenPoint p) { return UiTargetId(UiHitTest(ToReference(p))); });
    if (window) {
        input.Sdl().WindowSize = [window](std::uint32_t) {
            int w = 0, h = 0;
            SDL_GetWindowSize(window->Native(), &w, &h);
            return ScreenSize{w, h};
        };
        listenerId = window->AddEventListener([this, window](const SDL_Event& e) {
            // The UI reads the mouse's presses itself, in reference pixels.
            if (this->ui)
                this->ui->HandleSdlEvent(e, [window](float x, float y) { return window->WindowToReference(x, y); });
            input.HandleSdlEvent(e);
        });
    } else {
        input.Sdl().WindowSize = [](std::uint32_t) { return ScreenSize{REFERENCE_WIDTH, REFERENCE_HEIGHT}; };
    }
    if (const char* path = std::getenv("PUPS_INPUT_SCRIPT"); path && *path) {
        try {
            input.SetScript(InputScript::Load(path));
            Log::Message(std::string("Playing input script ") + path);
        } catch (const std::invalid_argument& e) { Log::Error(e.what()); }
    }
    hookId = runtime.AddFrameBeginHook([this] { FrameBegin(); });
    alive.push_back(this);
    MenuNavigation::SetKeySource(MenuKeysNow);
}

GameInput::~GameInput() {
    // Leaving the list first makes Current() fall back to the newest GameInput still alive. The
    // hook and the listener both capture this, so they must be removed before the members go away.
    std::erase(alive, this);
    runtime.RemoveHook(hookId);
    if (window) window->RemoveEventListener(listenerId);
    if (ui) ui->TrackHover = true;
}

float GameInput::ScreenHeight() const {
    if (!window) return static_cast<float>(REFERENCE_HEIGHT);
    int w = 0, h = 0;
    SDL_GetWindowSize(window->Native(), &w, &h);
    return static_cast<float>(h);
}

Vector2 GameInput::ToReference(ScreenPoint p) const {
    Vector2 topDown = ScreenToTopDown(p, ScreenHeight());
    return window ? window->WindowToReference(topDown.x, topDown.y) : topDown;
}

int GameInput::UiPointerId(const Touch& touch) {
    return touch.Source == TouchSource::Mouse ? UiEventSystem::MOUSE_POINTER : touch.FingerId;
}

void GameInput::FrameBegin() {
    input.Update();
    referenceTouches = input.Touches();
    const float height = static_cast<float>(REFERENCE_HEIGHT);
    for (Touch& t : referenceTouches) {
        Vector2 now = ToReference(t.Position);
        // A delta is a distance and not a point, so both ends are converted and then subtracted;
        // converting it directly would also apply the offset of the y flip.
        Vector2 before = ToReference(t.Position - t.DeltaPosition);
        Vector2 start = ToReference(t.StartPosition);
        t.Position = {now.x, height - now.y};
        // The y terms are swapped because reference y points down: a finger going from 500 to 480
        // moved up, which gives +20.
        t.DeltaPosition = {now.x - before.x, before.y - now.y};
        t.StartPosition = {start.x, height - start.y};
    }
    if (!ui) return;
    // A touch can vanish without an end phase and still cause an exit event; the finger id is then
    // passed on as it is.
    auto pointerIdOf = [this](int fingerId) {
        const Touch* t = input.FindTouch(fingerId);
        return t ? UiPointerId(*t) : fingerId;
    };
    // Enters go out before presses, so a finger that lands on an element this frame has entered it
    // by the time PointerDown is sent. A lifted finger likewise gets its exit before PointerUp.
    for (const PointerEvent& e : input.Pointers().Events()) {
        GameObject* target = UiTargetObject(e.Target);
        if (!target) continue;
        if (e.Kind == PointerEvent::KindEnum::Enter)
            ui->PointerEnter(target, pointerIdOf(e.FingerId), ToReference(e.Position));
        else
            ui->PointerExit(target, pointerIdOf(e.FingerId), ToReference(e.Position));
    }
    for (const Touch& t : input.Touches()) {
        if (t.Source == TouchSource::Mouse) continue; // the UI reads the mouse from SDL itself
        Vector2 at = ToReference(t.Position);
        switch (t.Phase) {
        case TouchPhase::Began: ui->PointerDown(t.FingerId, at); break;
        case TouchPhase::Moved: ui->PointerMove(t.FingerId, at); break;
        case TouchPhase::Stationary: break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled: ui->PointerUp(t.FingerId, at); break;
        }
    }
}

} // namespace Engine
