#pragma once

#include <string>
#include <vector>

#include "platform/anim/AnimatorController.h"

namespace Engine {

/// What a playing clip drives: the object's sprite, its properties and the
/// calls its events make.
class AnimationTarget {
public:
    virtual ~AnimationTarget() = default;
    virtual void SetSprite(const SpritePtr& sprite) { (void)sprite; }
    /// `path` names the child the track moves; empty for the object itself.
    virtual void SetProperty(AnimatedProperty property, float value, const std::string& path) {
        (void)property, (void)value, (void)path;
    }
    virtual void OnAnimationEvent(const AnimationEvent& event) { (void)event; }
};

/// One object's running copy of a controller: its parameter values, its
/// current state and the time in it. Plain logic; the Animator component
/// feeds it the frame time and its object as target.
///
/// Each Update first takes at most one transition (from-any-state ones
/// first, then the current state's, in the order they were added), then
/// advances the state's time, fires the events passed on the way and poses
/// the target. A trigger stays set until a transition that tests it is
/// taken, so one SetTrigger moves the machine once.
class AnimatorStateMachine {
public:
    explicit AnimatorStateMachine(AnimatorControllerPtr controller = nullptr);

    void SetController(AnimatorControllerPtr next);
    const AnimatorControllerPtr& Controller() const { return controller; }

    /// Unknown names and parameters of another type are logged and ignored.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    void SetBool(const std::string& name, bool value);
    void SetInteger(const std::string& name, int value);
    void SetFloat(const std::string& name, float value);
    bool GetBool(const std::string& name) const;
    bool IsTriggerSet(const std::string& name) const { return GetBool(name); }
    int GetInteger(const std::string& name) const;
    float GetFloat(const std::string& name) const;

    /// Jumps to a state at once, its time at `normalizedTime` of its clip.
    void Play(const std::string& name, float normalizedTime = 0);
    void Update(float deltaTime, AnimationTarget& target);

    /// Empty before the first Update.
    const std::string& CurrentStateName() const;
    bool IsInState(const std::string& name) const { return CurrentStateName() == name; }
    /// Seconds spent in the current state (times its speed).
    float StateTime() const { return time; }
    /// StateTime over the clip's length: 1 at the end of the first play.
    float NormalizedTime() const;

private:
    int ParameterIndex(const std::string& name, AnimatorParameterType type, const char* what) const;
    bool ConditionHolds(const AnimatorCondition& c) const;
    bool TryTransitions(bool fromAnyState);
    void Enter(int next, float startTime);
    void FireEvents(const AnimationClip& clip, float from, float to, bool includeFrom, AnimationTarget& target);
    void Pose(const AnimationClip& clip, AnimationTarget& target);

    AnimatorControllerPtr controller;
    std::vector<float> values;
    int state = -1;
    float time = 0;
    bool justEntered = false;
};

} // namespace Engine
