/*
 * Assembles the definition of a state machine as plain lists of parameters, states and
 * transitions; nothing is played here. Calls that add parameters or states return the controller
 * for chaining, while those that add a transition return the transition so that conditions can be
 * attached to it. Names are not checked when added, neither for duplicates nor for whether the
 * state or parameter they refer to exists.
 */
#include "platform/anim/AnimatorController.h"

namespace Engine {

// This and the other condition methods append, so chained calls add up:
// When("Bop").Greater("Level", 2) stores two conditions.
AnimatorTransition& AnimatorTransition::When(std::string trigger) {
    Conditions.push_back({std::move(trigger), ConditionMode::If, 0});
    return *this;
}
AnimatorTransition& AnimatorTransition::WhenNot(std::string flag) {
    Conditions.push_back({std::move(flag), ConditionMode::IfNot, 0});
    return *this;
}
AnimatorTransition& AnimatorTransition::Greater(std::string parameter, float threshold) {
    Conditions.push_back({std::move(parameter), ConditionMode::Greater, threshold});
    return *this;
}
AnimatorTransition& AnimatorTransition::Less(std::string parameter, float threshold) {
    Conditions.push_back({std::move(parameter), ConditionMode::Less, threshold});
    return *this;
}
AnimatorTransition& AnimatorTransition::Equals(std::string parameter, int value) {
    // Thresholds are floats, which hold whole numbers exactly up to 16777216; larger ones may be
    // rounded.
    Conditions.push_back({std::move(parameter), ConditionMode::Equals, float(value)});
    return *this;
}
AnimatorTransition& AnimatorTransition::NotEqual(std::string parameter, int value) {
    Conditions.push_back({std::move(parameter), ConditionMode::NotEqual, float(value)});
    return *this;
}
AnimatorTransition& AnimatorTransition::AtExit(float normalizedTime) {
    // There is one exit time per transition, so a later call replaces an earlier one. A value of
    // 0.5 means halfway through the clip.
    ExitTime = normalizedTime;
    return *this;
}

AnimatorController& AnimatorController::AddTrigger(std::string name) {
    parameters.push_back({std::move(name), AnimatorParameterType::Trigger, 0});
    return *this;
}
AnimatorController& AnimatorController::AddBool(std::string name, bool value) {
    // Defaults of every parameter type share one float field, so a bool is stored as 1 or 0.
    parameters.push_back({std::move(name), AnimatorParameterType::Bool, value ? 1.0f : 0.0f});
    return *this;
}
AnimatorController& AnimatorController::AddInt(std::string name, int value) {
    parameters.push_back({std::move(name), AnimatorParameterType::Int, float(value)});
    return *this;
}
AnimatorController& AnimatorController::AddFloat(std::string name, float value) {
    parameters.push_back({std::move(name), AnimatorParameterType::Float, value});
    return *this;
}

AnimatorController& AnimatorController::AddState(std::string name, AnimationClipPtr clip, float speed) {
    // Must run before the name is moved into the list below. A default already chosen through
    // SetDefaultState is kept.
    if (defaultState.empty()) defaultState = name;
    states.push_back({std::move(name), std::move(clip), speed});
    return *this;
}

AnimatorController& AnimatorController::AddState(std::string name, AnimationClip clip, float speed) {
    // Moves the clip into a shared const object, so copies of this state share one clip that
    // cannot be edited through them.
    return AddState(std::move(name), std::make_shared<const AnimationClip>(std::move(clip)), speed);
}

AnimatorTransition& AnimatorController::AddTransition(std::string from, std::string to) {
    AnimatorTransition t;
    t.From = std::move(from);
    t.To = std::move(to);
    transitions.push_back(std::move(t));
    return transitions.back();
}

AnimatorTransition& AnimatorController::AddAnyStateTransition(std::string to) {
    // An empty From is what marks a transition as leaving from any state.
    return AddTransition({}, std::move(to));
}

// Replaces the first-added state as the default. The name is stored unchecked, so it may be given
// before the state is added.
AnimatorController& AnimatorController::SetDefaultState(std::string name) {
    defaultState = std::move(name);
    return *this;
}

// The match is exact and case-sensitive, and the first hit wins, so a second state of the same
// name is never found here. States are only ever appended, so an index stays valid as more are
// added.
int AnimatorController::FindState(const std::string& name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].Name == name) return int(i);
    return -1;
}

// Follows the same rules as FindState; callers must test for -1 before using the result as an
// index into Parameters().
int AnimatorController::FindParameter(const std::string& name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].Name == name) return int(i);
    return -1;
}

} // namespace Engine
