/*
 * Runs a screen transition around a stored callback. StartTransition sets the animator's
 * parameters and IsRunning, then starts one of two coroutines that last while IsRunning stays
 * true. The animation reports back by name through Messages: TransitionEndedCallback runs the
 * callback and clears IsRunning, which lets the coroutine finish, and TransitionFinished resets
 * the Start parameter.
 */
#include "level/TransitionController.h"

#include "gameplay/LocalBunnyPlayer.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/CharacterController.h"

namespace Pups {
std::string_view ToString(AnimTypeEnum kind) {
    switch (kind) {
    case AnimTypeEnum::Entry: return "Entry";
    case AnimTypeEnum::FromLeft: return "FromLeft";
    case AnimTypeEnum::FromRight: return "FromRight";
    case AnimTypeEnum::FromTop: return "FromTop";
    case AnimTypeEnum::FromBottom: return "FromBottom";
    case AnimTypeEnum::Final: return "Final";
    }
    return "Unknown";
}

const Engine::MessageTable& TransitionController::Messages() {
    // The animation's events find their method by these strings, so a renamed method must keep its
    // string in step with the animation.
    static const auto table = Engine::MessageTable::Of<TransitionController>({
        {"TransitionEndedCallback", &TransitionController::TransitionEndedCallback},
        {"TransitionFinished", &TransitionController::TransitionFinished},
    });
    return table;
}

void TransitionController::Awake() {
    if (!Animator) Animator = GetComponent<Engine::Animator>();
    // Driven from Update with the unscaled frame time instead.
    if (Animator) Animator->SetEnabled(false);
}

void TransitionController::Update() {
    if (Animator) Animator->Advance(Engine::Time::UnscaledDeltaTime());
}

void TransitionController::StartTransition(Engine::GameObject* Sender, AnimTypeEnum AnimationType,
                                           std::function<void()> callback) {
    TransitionType = AnimationType;
    Callback = std::move(callback);
    Engine::Log::Message("AnimationType=" + std::string(ToString(AnimationType)));
    if (Animator) {
        Animator->SetInteger("Type", static_cast<int>(AnimationType));
        Animator->SetBool("Start", true);
    }
    IsRunning = true;
    // FromTop takes no pause, since SuctionTask has to lift the sender frame by frame in game
    // time. The other kinds pause through WaitingTask.
    if (AnimationType == AnimTypeEnum::FromTop)
        StartCoroutine(SuctionTask(Engine::Handle<Engine::GameObject>(Sender)));
    else
        StartCoroutine(WaitingTask());
}

void TransitionController::TransitionEndedCallback() {
    // Taken out first: the callback may start the next transition.
    std::function<void()> callback = std::move(Callback);
    Callback = nullptr;
    if (callback) callback();
    IsRunning = false;
    pause.Release();
}

void TransitionController::TransitionFinished() {
    // A transition asked for while this one was leaving keeps its start.
    if (Animator && !IsRunning) Animator->SetBool("Start", false);
}

Engine::Task TransitionController::WaitingTask() {
    co_await Engine::WaitForSeconds(0.1f);
    // If the screen was covered during the wait above, IsRunning is already false, so no pause is
    // taken and the next wait ends at once.
    if (IsRunning) pause.Hold();
    co_await Engine::WaitWhile([this] { return IsRunning; });
    pause.Release();
}

Engine::Task TransitionController::SuctionTask(Engine::Handle<Engine::GameObject> sender) {
    // The by-value parameter lives in the coroutine's frame, so capturing it by reference holds
    // across co_await. The handle is resolved again on each use because the object can go away
    // between frames.
    auto player = [&sender]() -> LocalBunnyPlayer* {
        Engine::GameObject* o = sender.Get();
        return o ? o->GetComponent<LocalBunnyPlayer>() : nullptr;
    };
    if (LocalBunnyPlayer* p = player()) p->DisableMove = true;
    while (IsRunning) {
        if (LocalBunnyPlayer* p = player()) {
            p->ClearMovement(true);
            // jumpHeight serves as units per second here: with 3 and a frame of 0.02 seconds the
            // rise is 0.06.
            const Engine::Vector3 rise = Engine::Vector3::Up() * (Engine::Time::DeltaTime() * p->jumpHeight);
            // Through the controller, so the rise stops under a ceiling.
            if (p->CharacterController && p->CharacterController->IsActiveAndEnabled())
                p->CharacterController->Move(rise);
            else
                p->GetTransform().SetPosition(p->GetTransform().Position() + rise);
        }
        co_await Engine::NextFrame();
    }
    if (LocalBunnyPlayer* p = player()) p->DisableMove = false;
}
} // namespace Pups
