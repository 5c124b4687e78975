#pragma once

#include <cstdint>

#include "platform/core/Math.h"

namespace Engine {

/// The last two physics-step positions of a drawn object, so the picture
/// can show it between them: the logic steps at 50 Hz, the screen refreshes
/// faster, and drawing the raw position would judder.
class MotionHistory {
public:
    /// A jump longer than this in one physics step is a teleport and is not smoothed.
    static constexpr float TELEPORT_DISTANCE = 3;

    /// After every physics step.
    void Record(Vector3 position);
    /// The same, with the transform's change count (Transform::Changes) at
    /// that moment, so a step can tell it has nothing new to record.
    void Record(Vector3 position, uint32_t changes);
    /// Recording now would change nothing: the transform has not moved
    /// since the last two recorded steps.
    bool Settled(uint32_t changes) const {
        return recorded && countKnown && changes == recordedChanges && previous == latest;
    }
    /// Where to draw at `alpha` (0..1) of the way from the previous step to
    /// the next. An object moved since the last step (by a frame update, a
    /// tween, the editor of a test) is drawn where it really is.
    Vector3 Drawn(Vector3 current, float alpha) const;
    void Reset() {
        recorded = false;
        countKnown = false;
    }

private:
    Vector3 previous;
    Vector3 latest;
    bool recorded = false;
    bool countKnown = false;
    uint32_t recordedChanges = 0;
};

} // namespace Engine
