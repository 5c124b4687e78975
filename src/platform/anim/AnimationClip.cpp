/*
 * Builds animation clips and samples them by time. LocalTime turns the time since a state started
 * into a time inside the clip, which is what SpriteAt and the tracks' Sample work with. Both
 * lookups are binary searches, so keys and frames must stay sorted by time.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace Engine {

float PropertyTrack::Sample(float time) const {
    // Outside the keyed range the nearest end key holds its value; a track without keys gives 0.
    if (Keys.empty()) return 0;
    if (time <= Keys.front().Time) return Keys.front().Value;
    if (time >= Keys.back().Time) return Keys.back().Value;
    // Time now lies strictly between the first and last key, so next is neither begin nor end and
    // next - 1 is valid. Keys (0, 10) and (2, 20) sampled at 0.5 give f = 0.25 and the value 12.5.
    auto next = std::upper_bound(Keys.begin(), Keys.end(), time, [](float t, const Keyframe& k) { return t < k.Time; });
    auto prev = next - 1;
    if (Step || Property == AnimatedProperty::Active) return prev->Value;
    float span = next->Time - prev->Time;
    float f = span > 0 ? (time - prev->Time) / span : 1;
    return prev->Value + (next->Value - prev->Value) * f;
}

AnimationClip AnimationClip::FromFrames(std::string name, const std::vector<SpritePtr>& frames, float framesPerSecond,
                                        bool loop) {
    AnimationClip clip;
    clip.Name = std::move(name);
    clip.Loop = loop;
    // Four frames at 8 per second start at 0, 0.125, 0.25 and 0.375 with Length 0.5, so the last
    // frame gets its full share. A rate of zero or less puts every key and Length at 0.
    float step = framesPerSecond > 0 ? 1 / framesPerSecond : 0;
    for (size_t i = 0; i < frames.size(); ++i) clip.Sprites.push_back({float(i) * step, frames[i]});
    clip.Length = float(frames.size()) * step;
    return clip;
}

AnimationClip& AnimationClip::AddEvent(float time, std::string functionName, std::string stringParameter) {
    AnimationEvent e;
    e.Time = time;
    e.FunctionName = std::move(functionName);
    e.StringParameter = std::move(stringParameter);
    Events.push_back(std::move(e));
    // The stable sort keeps events with equal times in the order they were added.
    std::stable_sort(Events.begin(), Events.end(), [](auto& a, auto& b) { return a.Time < b.Time; });
    return *this;
}

AnimationClip& AnimationClip::AddTrack(AnimatedProperty property, std::vector<Keyframe> keys, bool step,
                                       std::string path) {
    std::stable_sort(keys.begin(), keys.end(), [](auto& a, auto& b) { return a.Time < b.Time; });
    // A track can lengthen the clip but never shortens it.
    Length = std::max(Length, keys.empty() ? 0.0f : keys.back().Time);
    Tracks.push_back({property, std::move(keys), step, std::move(path)});
    return *this;
}

float AnimationClip::LocalTime(float stateTime) const {
    if (Length <= 0) return 0;
    if (!Loop) return std::clamp(stateTime, 0.0f, Length);
    // fmod keeps the sign of its input, hence the correction below: with Length 2, a time of 5
    // gives 1 and -0.5 gives 1.5.
    float t = std::fmod(stateTime, Length);
    return t < 0 ? t + Length : t;
}

SpritePtr AnimationClip::SpriteAt(float localTime) const {
    if (Sprites.empty()) return nullptr;
    // Frame times summed from float deltas land a hair short of a key; that
    // must not show the previous frame once more.
    constexpr float KEY_TOLERANCE = 1e-4f;
    auto next = std::upper_bound(Sprites.begin(), Sprites.end(), localTime + KEY_TOLERANCE,
                                 [](float t, const SpriteKey& k) { return t < k.Time; });
    if (next == Sprites.begin()) return Sprites.front().Frame;
    return (next - 1)->Frame;
}

} // namespace Engine
