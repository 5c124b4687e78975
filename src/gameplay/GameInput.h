#pragma once

// The player's hands for the whole process: one Engine::InputSystem, updated
// at the start of every frame, with touches also given in reference pixels
// (1920 x 1080, y up) so the on-screen controls lay out and read the same on
// any window size.

#include <memory>
#include <vector>

#include "platform/input/InputSystem.h"

namespace Engine
{
    class Window;
}

namespace Pups
{
    class GameInput
    {
    public:
        explicit GameInput(Engine::InputSystem::Options options = {});
        ~GameInput();
        GameInput(const GameInput&) = delete;
        GameInput& operator=(const GameInput&) = delete;

        /// The one alive now, or null.
        static GameInput* Current();

        /// Takes the window's events, maps its pixels to reference pixels and
        /// hit-tests the UI canvases for pointer enter and exit.
        void AttachWindow(Engine::Window* window);

        Engine::InputSystem& System() { return *input; }
        /// This frame's touches, positions in reference pixels with y up.
        const std::vector<Engine::Touch>& ReferenceTouches() const { return referenceTouches; }

        /// What the frame-begin hook does (tests without a runtime call it).
        void Update();

    private:
        Engine::Vector2 ToReference(Engine::ScreenPoint p) const;

        std::unique_ptr<Engine::InputSystem> input;
        std::vector<Engine::Touch> referenceTouches;
        Engine::Window* window = nullptr;
        int listenerId = 0;
        int hookId = 0;
    };
}
