#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Task.h"
#include "platform/core/Time.h"

namespace Engine {
class Animator;
}

namespace Pups {
enum class AnimTypeEnum : std::int32_t {
    Entry = 0,
    FromLeft = 1,
    FromRight = 2,
    FromTop = 3,
    FromBottom = 4,
    Final = 5,
};

std::string_view ToString(AnimTypeEnum kind);

/// The full-screen curtain played over every room change. The animation
/// calls TransitionEndedCallback when the screen is covered; that is when
/// the rooms are switched.
class TransitionController : public Engine::Component {
public:
    AnimTypeEnum TransitionType = AnimTypeEnum::FromLeft;
    /// The curtain's animator. It runs on real frame time, so it keeps
    /// moving while the game stands still under it.
    Engine::Animator* Animator = nullptr;
    bool IsRunning = false;
    std::function<void()> Callback;

    static const Engine::MessageTable& Messages();

    /// Starts the curtain; a second start before the first covered the
    /// screen replaces the pending callback.
    void StartTransition(Engine::GameObject* Sender, AnimTypeEnum AnimationType, std::function<void()> callback);
    /// The covering point: runs the callback, then lets the game go on
    /// (unless another window still holds it paused).
    void TransitionEndedCallback();
    /// The curtain's last frame (the animation's end event): ready for the next one.
    void TransitionFinished();

    /// Held from a moment after the start until the screen is covered.
    bool HoldsPause() const { return pause.Held(); }

protected:
    void Awake() override;
    void Update() override;

private:
    Engine::Task WaitingTask();
    Engine::Task SuctionTask(Engine::Handle<Engine::GameObject> sender);

    Engine::PauseHold pause;
};
} // namespace Pups
