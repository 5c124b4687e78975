#pragma once

#include "platform/input/InputSystem.h"

#include <vector>

namespace Engine {

class Runtime;
class Window;
class UiEventSystem;

// Wires the input system into the running game: it hears the window's SDL
// events, updates at the start of every frame, and tells the UI which
// element each finger enters and leaves.
//
// The UI gets pointer enter / exit per finger from here (its own hover
// tracking is switched off), and presses, moves and releases of touch-screen
// and scripted fingers; the mouse's presses it reads from SDL itself. Without
// a window (headless) the screen is the UI's reference size, so scripted
// touches are given in reference pixels (y up). The environment variable
// PUPS_INPUT_SCRIPT names an input script file to play from the first frame
// (the headless bot, screenshots with touches on them).
class GameInput {
public:
    GameInput(Runtime& runtime, Window* window, UiEventSystem* ui, InputSystem::Options options = {});
    ~GameInput();
    GameInput(const GameInput&) = delete;
    GameInput& operator=(const GameInput&) = delete;

    /// The one the game runs with (the last made that is still alive), or null.
    static GameInput* Current();

    InputSystem& Input() { return input; }

    /// This frame's touches with positions (and deltas) in UI reference pixels
    /// (1920 x 1080) but y up, so on-screen controls laid out in reference
    /// pixels read the same on any window size.
    const std::vector<Touch>& ReferenceTouches() const { return referenceTouches; }

    /// Window pixels (y up) to UI reference pixels (y down).
    Vector2 ToReference(ScreenPoint p) const;
    /// The pointer id the UI knows this touch by.
    static int UiPointerId(const Touch& touch);

    /// What the frame-begin hook runs: update the input, then pass the frame's
    /// pointer events on to the UI.
    void FrameBegin();

private:
    float ScreenHeight() const;

    InputSystem input;
    std::vector<Touch> referenceTouches;
    Runtime& runtime;
    Window* window;
    UiEventSystem* ui;
    int hookId = 0;
    int listenerId = 0;
};

} // namespace Engine
