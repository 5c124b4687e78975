#include "platform/input/InputSystem.h"

#include "platform/input/Gamepads.h"

namespace Engine {

InputSystem::InputSystem() : InputSystem(Options{}) {}

InputSystem::InputSystem(Options options) : sdl(touches, desktop)
{
    sdl.MouseFinger = options.MouseFinger;
    if (options.Gamepads)
        gamepads = std::make_unique<SdlGamepads>();
}

InputSystem::~InputSystem() = default;

bool InputSystem::HandleSdlEvent(const SDL_Event& event)
{
    if (gamepads && gamepads->HandleEvent(event, desktop))
        return true;
    return sdl.HandleEvent(event);
}

void InputSystem::SetScript(InputScript s)
{
    script.emplace(std::move(s));
}

bool InputSystem::ScriptFinished() const
{
    return !script || script->Finished();
}

void InputSystem::Update()
{
    if (script)
        script->Step(touches, desktop);
    if (gamepads)
        gamepads->Update(desktop);
    touches.Update();
    desktop.Update();
    pointers.Update(touches.Touches(), hitTest);
}

} // namespace Engine
