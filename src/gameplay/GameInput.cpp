/*
 * Collects input once per frame and keeps a copy of the touches converted to reference pixels. The
 * constructor publishes the object as current and hooks Update to the start of the frame;
 * AttachWindow then feeds SDL events in and supplies the window that ToReference converts with.
 * Hook and listener both capture this, so the destructor has to remove them.
 */
#include "gameplay/GameInput.h"

#include <SDL.h>

#include "platform/core/Runtime.h"
#include "platform/picture/Canvas.h"
#include "platform/picture/Geometry.h"
#include "platform/picture/Window.h"

namespace Pups
{
    namespace
    {
        GameInput* current = nullptr;
    }

    GameInput* GameInput::Current() { return current; }

    GameInput::GameInput(Engine::InputSystem::Options options)
        : input(std::make_unique<Engine::InputSystem>(options))
    {
        current = this;
        input->SetHitTest([this](Engine::ScreenPoint p) -> Engine::PointerTarget {
            const Engine::Vector2 ref = ToReference(p);
            // The canvases count y downward.
            return Engine::UiTargetId(Engine::UiHitTest({ref.x, float(Engine::REFERENCE_HEIGHT) - ref.y}));
        });
        if (auto* runtime = Engine::Runtime::TryCurrent()) hookId = runtime->AddFrameBeginHook([this] { Update(); });
    }

    GameInput::~GameInput()
    {
        if (hookId)
            if (auto* runtime = Engine::Runtime::TryCurrent()) runtime->RemoveHook(hookId);
        if (window && listenerId) window->RemoveEventListener(listenerId);
        // A newer instance may have taken the slot since, and must keep it.
        if (current == this) current = nullptr;
    }

    void GameInput::AttachWindow(Engine::Window* w)
    {
        if (window && listenerId) window->RemoveEventListener(listenerId);
        window = w;
        listenerId = 0;
        if (!window) return;
        listenerId = window->AddEventListener([this](const SDL_Event& e) { input->HandleSdlEvent(e); });
        // Enter and exit come from the touches here, not from mouse hovering.
        if (auto* events = Engine::UiEventSystem::Current()) events->TrackHover = false;
    }

    Engine::Vector2 GameInput::ToReference(Engine::ScreenPoint p) const
    {
        // Until a window is attached, points pass through unconverted.
        if (!window || !window->Native()) return p;
        int w = 0, h = 0;
        SDL_GetWindowSize(window->Native(), &w, &h);
        // WindowToReference works from the top down, so y is flipped going in and again coming
        // out: in a window 720 high, y 700 goes in as 20.
        const Engine::Vector2 topDown = window->WindowToReference(p.x, float(h) - p.y);
        return {topDown.x, float(Engine::REFERENCE_HEIGHT) - topDown.y};
    }

    void GameInput::Update()
    {
        input->Update();
        referenceTouches = input->Touches();
        for (auto& t : referenceTouches)
        {
            t.Position = ToReference(t.Position);
            t.StartPosition = ToReference(t.StartPosition);
            // Both ends of the movement are converted and then subtracted, because a bare delta
            // would pick up any offset in the mapping. DeltaPosition on the right is still in
            // window pixels.
            t.DeltaPosition = t.Position - ToReference(input->FindTouch(t.FingerId)->Position - t.DeltaPosition);
        }
    }
}
