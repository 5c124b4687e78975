/*
 * Collects script, pad and SDL input and turns it into the frame's touches, pointer events and
 * desktop state, with Update running the steps in a fixed order.
 */
#include "platform/input/InputSystem.h"

#include "platform/input/Gamepads.h"

#include <vector>

namespace Engine {

namespace {
std::vector<InputSystem*> alive;
} // namespace

InputSystem* InputSystem::Current() { return alive.empty() ? nullptr : alive.back(); }

InputSystem::InputSystem() : InputSystem(Options{}) {}

InputSystem::InputSystem(Options options) : sdl(touches, desktop) {
    sdl.MouseFinger = options.MouseFinger;
    if (options.Gamepads) gamepads = std::make_unique<SdlGamepads>();
    alive.push_back(this);
}

InputSystem::~InputSystem() { std::erase(alive, this); }

bool InputSystem::HandleSdlEvent(const SDL_Event& event) {
    if (gamepads && gamepads->HandleEvent(event, desktop)) return true;
    return sdl.HandleEvent(event);
}

void InputSystem::SetScript(InputScript s) { script.emplace(std::move(s)); }

bool InputSystem::ScriptFinished() const { return !script || script->Finished(); }

void InputSystem::Update() {
    // Script and pads write first and the trackers update after them, so their input counts in
    // this same frame; the pointers come last because they need the finished touches.
    if (script) script->Step(touches, desktop);
    if (gamepads) gamepads->Update(desktop);
    touches.Update();
    desktop.Update();
    pointers.Update(touches.Touches(), hitTest);
}

} // namespace Engine
