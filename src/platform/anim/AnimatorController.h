#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"

namespace Engine {

enum class AnimatorParameterType { Trigger, Bool, Int, Float };

struct AnimatorParameter {
    std::string Name;
    AnimatorParameterType Type = AnimatorParameterType::Trigger;
    /// The starting value (bools and triggers: 0 or 1).
    float Default = 0;
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    std::string Parameter;
    ConditionMode Mode = ConditionMode::If;
    float Threshold = 0;
};

/// A move from one state (or from any state, `From` empty) to another, taken
/// when every condition holds and, with `ExitTime`, once the source state
/// has played that many times its clip's length (1 = the end).
struct AnimatorTransition {
    std::string From;
    std::string To;
    std::vector<AnimatorCondition> Conditions;
    std::optional<float> ExitTime;
    /// Lets a from-any-state transition restart the state it leads to.
    bool CanTransitionToSelf = false;

    AnimatorTransition& When(std::string trigger);
    AnimatorTransition& WhenNot(std::string flag);
    AnimatorTransition& Greater(std::string parameter, float threshold);
    AnimatorTransition& Less(std::string parameter, float threshold);
    AnimatorTransition& Equals(std::string parameter, int value);
    AnimatorTransition& NotEqual(std::string parameter, int value);
    AnimatorTransition& AtExit(float normalizedTime = 1);
};

struct AnimatorState {
    std::string Name;
    AnimationClipPtr Clip;
    float Speed = 1;
};

/// The definition of an animated object's state machine, written by content
/// code and shared by every object that uses it:
///
///     auto c = std::make_shared<AnimatorController>();
///     c->AddTrigger("Bop");
///     c->AddState("Idle", idle);            // the first state is the default
///     c->AddState("Bop", bop);
///     c->AddTransition("Idle", "Bop").When("Bop");
///     c->AddTransition("Bop", "Idle").AtExit();
///
/// A transition returned by AddTransition is meant to be set up in the same
/// statement: the next Add may move it.
class AnimatorController {
public:
    AnimatorController& AddTrigger(std::string name);
    AnimatorController& AddBool(std::string name, bool value = false);
    AnimatorController& AddInt(std::string name, int value = 0);
    AnimatorController& AddFloat(std::string name, float value = 0);
    AnimatorController& AddState(std::string name, AnimationClipPtr clip, float speed = 1);
    AnimatorController& AddState(std::string name, AnimationClip clip, float speed = 1);
    AnimatorTransition& AddTransition(std::string from, std::string to);
    AnimatorTransition& AddAnyStateTransition(std::string to);
    AnimatorController& SetDefaultState(std::string name);

    const std::vector<AnimatorParameter>& Parameters() const { return parameters; }
    const std::vector<AnimatorState>& States() const { return states; }
    const std::vector<AnimatorTransition>& Transitions() const { return transitions; }
    const std::string& DefaultState() const { return defaultState; }
    int FindState(const std::string& name) const;
    int FindParameter(const std::string& name) const;

private:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;
};

using AnimatorControllerPtr = std::shared_ptr<const AnimatorController>;

} // namespace Engine
