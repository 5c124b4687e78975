#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/picture/Sprite.h"

namespace Engine {

/// What a property track moves on its object.
enum class AnimatedProperty { PositionX, PositionY, Rotation, ScaleX, ScaleY, ColorR, ColorG, ColorB, ColorA, Active };

struct Keyframe {
    float Time = 0;
    float Value = 0;
};

/// Values of one property over time, linear between keys (or held until
/// the next key when `Step`); `Active` tracks always step.
struct PropertyTrack {
    AnimatedProperty Property = AnimatedProperty::PositionX;
    std::vector<Keyframe> Keys; ///< sorted by time
    bool Step = false;
    /// The child it moves ("Head", "Body/Arm"); empty for the animated object itself.
    std::string Path;

    float Sample(float time) const;
};

struct SpriteKey {
    float Time = 0;
    SpritePtr Frame;
};

/// A call placed in a clip: at `Time` the animator calls the method
/// `FunctionName` on the components of its object.
struct AnimationEvent {
    float Time = 0;
    std::string FunctionName;
    std::string StringParameter;
    float FloatParameter = 0;
    int IntParameter = 0;
};

/// A sprite sequence and property tracks over `Length` seconds.
/// A clip that does not loop holds its last pose once it ends.
class AnimationClip {
public:
    std::string Name;
    float Length = 0;
    bool Loop = true;
    std::vector<SpriteKey> Sprites; ///< sorted by time
    std::vector<PropertyTrack> Tracks;
    std::vector<AnimationEvent> Events;

    /// Frames shown one after another at `framesPerSecond`.
    static AnimationClip FromFrames(std::string name, const std::vector<SpritePtr>& frames, float framesPerSecond,
                                    bool loop = true);

    AnimationClip& AddEvent(float time, std::string functionName, std::string stringParameter = {});
    AnimationClip& AddTrack(AnimatedProperty property, std::vector<Keyframe> keys, bool step = false,
                            std::string path = {});

    /// The time inside the clip `stateTime` seconds after it started.
    float LocalTime(float stateTime) const;
    /// The frame shown at a local time; null when the clip has no sprites.
    SpritePtr SpriteAt(float localTime) const;
};

using AnimationClipPtr = std::shared_ptr<const AnimationClip>;

} // namespace Engine
