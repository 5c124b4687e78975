/*
 * Runs one controller for one object: named parameters live in a flat array of floats, transitions
 * test them, and the current state's clip is written to a target. Update drives it all: it enters
 * a start state if there is none, tries the any-state transitions before the state's own, moves
 * the time on, fires the events passed and then poses. The setters and Play change only this
 * object's fields, so the target sees nothing until the next Update. The state index and the
 * values belong to the current controller, so SetController resets them together.
 */
#include "platform/anim/AnimatorStateMachine.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"

namespace Engine {

namespace {

// CurrentStateName returns a reference, so the "no state" answer must be an object that outlives
// the call.
const std::string NO_STATE;

const char* TypeName(AnimatorParameterType t) {
    switch (t) {
    case AnimatorParameterType::Trigger: return "trigger";
    case AnimatorParameterType::Bool: return "bool";
    case AnimatorParameterType::Int: return "int";
    case AnimatorParameterType::Float: return "float";
    }
    return "?";
}

} // namespace

AnimatorStateMachine::AnimatorStateMachine(AnimatorControllerPtr controller) { SetController(std::move(controller)); }

void AnimatorStateMachine::SetController(AnimatorControllerPtr next) {
    controller = std::move(next);
    values.clear();
    state = -1;
    time = 0;
    if (!controller) return;
    // Values are stored in the order of Parameters(), so one index serves both lists; they must
    // keep the same length and order.
    for (auto& p : controller->Parameters()) values.push_back(p.Default);
}

// Resolves a name to its slot in values, or logs and returns -1 for both an unknown name and a
// wrong type. Callers must test for -1 before indexing.
int AnimatorStateMachine::ParameterIndex(const std::string& name, AnimatorParameterType type, const char* what) const {
    int i = controller ? controller->FindParameter(name) : -1;
    if (i < 0) {
        Log::Warning(std::string("Animator has no parameter \"") + name + "\" (" + what + ")");
        return -1;
    }
    auto actual = controller->Parameters()[size_t(i)].Type;
    // Triggers and bools share their storage and may be read either way.
    bool boolish = [](AnimatorParameterType t) {
        return t == AnimatorParameterType::Trigger || t == AnimatorParameterType::Bool;
    }(actual) && (type == AnimatorParameterType::Trigger || type == AnimatorParameterType::Bool);
    // Only Trigger and Bool are interchangeable: SetFloat on an Int parameter is refused, not
    // converted.
    if (actual != type && !boolish) {
        Log::Warning("Animator parameter \"" + name + "\" is a " + TypeName(actual) + ", not a " + TypeName(type));
        return -1;
    }
    return i;
}

void AnimatorStateMachine::SetTrigger(const std::string& name) {
    int i = ParameterIndex(name, AnimatorParameterType::Trigger, "SetTrigger");
    if (i >= 0) values[size_t(i)] = 1;
}
void AnimatorStateMachine::ResetTrigger(const std::string& name) {
    int i = ParameterIndex(name, AnimatorParameterType::Trigger, "ResetTrigger");
    if (i >= 0) values[size_t(i)] = 0;
}
void AnimatorStateMachine::SetBool(const std::string& name, bool value) {
    int i = ParameterIndex(name, AnimatorParameterType::Bool, "SetBool");
    if (i >= 0) values[size_t(i)] = value ? 1.0f : 0.0f;
}
void AnimatorStateMachine::SetInteger(const std::string& name, int value) {
    int i = ParameterIndex(name, AnimatorParameterType::Int, "SetInteger");
    // Every parameter is held as a float, so integers are exact only up to 16777216; 16777217
    // would be stored as 16777216.
    if (i >= 0) values[size_t(i)] = float(value);
}
void AnimatorStateMachine::SetFloat(const std::string& name, float value) {
    int i = ParameterIndex(name, AnimatorParameterType::Float, "SetFloat");
    if (i >= 0) values[size_t(i)] = value;
}
bool AnimatorStateMachine::GetBool(const std::string& name) const {
    int i = ParameterIndex(name, AnimatorParameterType::Bool, "GetBool");
    return i >= 0 && values[size_t(i)] != 0;
}
int AnimatorStateMachine::GetInteger(const std::string& name) const {
    int i = ParameterIndex(name, AnimatorParameterType::Int, "GetInteger");
    return i >= 0 ? int(values[size_t(i)]) : 0;
}
float AnimatorStateMachine::GetFloat(const std::string& name) const {
    int i = ParameterIndex(name, AnimatorParameterType::Float, "GetFloat");
    return i >= 0 ? values[size_t(i)] : 0;
}

void AnimatorStateMachine::Play(const std::string& name, float normalizedTime) {
    int s = controller ? controller->FindState(name) : -1;
    if (s < 0) {
        Log::Warning("Animator has no state \"" + name + "\"");
        return;
    }
    const auto& clip = controller->States()[size_t(s)].Clip;
    Enter(s, clip ? normalizedTime * clip->Length : 0);
}

const std::string& AnimatorStateMachine::CurrentStateName() const {
    return state >= 0 ? controller->States()[size_t(state)].Name : NO_STATE;
}

float AnimatorStateMachine::NormalizedTime() const {
    if (state < 0) return 0;
    const auto& clip = controller->States()[size_t(state)].Clip;
    // Time is not wrapped, so a looping two-second clip reads 1.5 after three seconds. A state
    // with no clip or a zero-length one counts as finished.
    return clip && clip->Length > 0 ? time / clip->Length : 1;
}

bool AnimatorStateMachine::ConditionHolds(const AnimatorCondition& c) const {
    int i = controller->FindParameter(c.Parameter);
    // An unknown parameter fails the condition, so TryTransitions can index the parameters of a
    // transition that passed without checking again.
    if (i < 0) return false;
    float v = values[size_t(i)];
    switch (c.Mode) {
    case ConditionMode::If: return v != 0;
    case ConditionMode::IfNot: return v == 0;
    case ConditionMode::Greater: return v > c.Threshold;
    case ConditionMode::Less: return v < c.Threshold;
    case ConditionMode::Equals: return std::lround(v) == std::lround(c.Threshold);
    case ConditionMode::NotEqual: return std::lround(v) != std::lround(c.Threshold);
    }
    return false;
}

// Takes the first transition, in controller order, that belongs to this pass and passes its tests;
// returns whether one was taken.
bool AnimatorStateMachine::TryTransitions(bool fromAnyState) {
    const std::string& current = CurrentStateName();
    for (const auto& t : controller->Transitions()) {
        if (fromAnyState != t.From.empty()) continue;
        if (!fromAnyState && t.From != current) continue;
        // Otherwise a bool that stays true would re-enter the state on each Update and hold it at
        // its first frame.
        if (fromAnyState && t.To == current && !t.CanTransitionToSelf) continue;
        // Without conditions a transition waits for the end of the clip, or it would fire every frame.
        std::optional<float> exitTime = t.ExitTime;
        if (!exitTime && t.Conditions.empty()) exitTime = 1;
        // Compared with the unwrapped time: an exit time of 1.5 waits until halfway through the
        // second lap, and once reached it stays reached.
        if (exitTime && NormalizedTime() < *exitTime) continue;
        bool all = true;
        for (auto& c : t.Conditions) all = all && ConditionHolds(c);
        if (!all) continue;
        int to = controller->FindState(t.To);
        if (to < 0) {
            Log::Warning("Animator transition to a missing state \"" + t.To + "\"");
            continue;
        }
        // Triggers are used up only once the target state is known to exist, and only those this
        // transition tests; others stay set.
        for (auto& c : t.Conditions) {
            int p = controller->FindParameter(c.Parameter);
            if (controller->Parameters()[size_t(p)].Type == AnimatorParameterType::Trigger) values[size_t(p)] = 0;
        }
        Enter(to, 0);
        return true;
    }
    return false;
}

void AnimatorStateMachine::Enter(int next, float startTime) {
    state = next;
    time = startTime;
    justEntered = true;
}

void AnimatorStateMachine::Update(float deltaTime, AnimationTarget& target) {
    if (!controller || controller->States().empty()) return;
    if (state < 0) {
        int s = controller->FindState(controller->DefaultState());
        // A missing default state falls back to the first one. The transitions below may leave it
        // again within the same Update.
        Enter(s < 0 ? 0 : s, 0);
    }
    if (!TryTransitions(true)) TryTransitions(false);

    const AnimatorState& st = controller->States()[size_t(state)];
    float from = time;
    time += std::max(0.0f, deltaTime) * st.Speed;
    // The flag is cleared before the events fire because a handler may call Play, which sets it
    // again for the next Update.
    bool includeFrom = justEntered;
    justEntered = false;
    if (!st.Clip) return;
    // Events may change parameters or jump states; the pose below is still
    // that of the clip that ran this frame.
    AnimationClipPtr clip = st.Clip;
    FireEvents(*clip, from, time, includeFrom, target);
    Pose(*clip, target);
}

void AnimatorStateMachine::FireEvents(const AnimationClip& clip, float from, float to, bool includeFrom,
                                      AnimationTarget& target) {
    if (clip.Events.empty()) return;
    // The start is excluded so that an event on the border of two Updates fires once: with steps 0
    // to 0.5 and 0.5 to 1, an event at 0.5 belongs to the first. Just after entry no earlier step
    // covered the start, so it is included.
    auto inRange = [&](float t) { return (t > from || (includeFrom && t == from)) && t <= to; };
    if (!clip.Loop || clip.Length <= 0) {
        for (auto& e : clip.Events)
            if (inRange(e.Time)) target.OnAnimationEvent(e);
        return;
    }
    // Each lap of a looping clip fires its events again. An event at the very
    // end fires at the end of each lap, not at the start of the first.
    int firstLap = int(std::floor(from / clip.Length)) - 1;
    int lastLap = int(std::floor(to / clip.Length));
    // In a one-second clip, a step from 0.9 to 1.1 checks laps 0 and 1: an event at 1 fires from
    // lap 0 and one at 0 from lap 1. Without the clamp to 0, the event at 1 would land at 0 in lap
    // -1 and fire on entry.
    for (int lap = std::max(0, firstLap); lap <= lastLap; ++lap)
        for (auto& e : clip.Events)
            if (inRange(float(lap) * clip.Length + e.Time)) target.OnAnimationEvent(e);
}

void AnimatorStateMachine::Pose(const AnimationClip& clip, AnimationTarget& target) {
    float local = clip.LocalTime(time);
    // A clip without sprites leaves the target's sprite as it is.
    if (!clip.Sprites.empty()) target.SetSprite(clip.SpriteAt(local));
    for (auto& track : clip.Tracks) target.SetProperty(track.Property, track.Sample(local), track.Path);
}

} // namespace Engine
