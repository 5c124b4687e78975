#pragma once

#include "platform/anim/AnimatorStateMachine.h"
#include "platform/core/Component.h"

namespace Engine {

/// Plays an AnimatorController on its object every frame: sprite frames go
/// to the object's SpriteRenderer (or UI Image), property tracks to its
/// transform or a child's (a UI object's anchored position), colour and
/// active flag (a track on the object itself that hides it stops it), and
/// each event calls the method of that name on the object's components, with
/// the event's text, number or integer as argument when it has one.
class Animator : public Component, private AnimationTarget {
public:
    void SetController(AnimatorControllerPtr controller) { machine.SetController(std::move(controller)); }
    const AnimatorControllerPtr& Controller() const { return machine.Controller(); }
    /// Playback speed factor.
    float Speed = 1;

    void SetTrigger(const std::string& name) { machine.SetTrigger(name); }
    void ResetTrigger(const std::string& name) { machine.ResetTrigger(name); }
    void SetBool(const std::string& name, bool v) { machine.SetBool(name, v); }
    void SetInteger(const std::string& name, int v) { machine.SetInteger(name, v); }
    void SetFloat(const std::string& name, float v) { machine.SetFloat(name, v); }
    bool GetBool(const std::string& name) const { return machine.GetBool(name); }
    int GetInteger(const std::string& name) const { return machine.GetInteger(name); }
    float GetFloat(const std::string& name) const { return machine.GetFloat(name); }
    void Play(const std::string& state, float normalizedTime = 0) { machine.Play(state, normalizedTime); }

    AnimatorStateMachine& Machine() { return machine; }
    /// Advances by `seconds` at once (what Update does with the frame time).
    void Advance(float seconds);

protected:
    void Update() override;

private:
    void SetSprite(const SpritePtr& sprite) override;
    void SetProperty(AnimatedProperty property, float value, const std::string& path) override;
    void OnAnimationEvent(const AnimationEvent& event) override;

    AnimatorStateMachine machine;
};

} // namespace Engine
