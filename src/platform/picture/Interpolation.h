#pragma once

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
    /// Where to draw at `alpha` (0..1) of the way from the previous step to
    /// the next. An object moved since the last step (by a frame update, a
    /// tween, the editor of a test) is drawn where it really is.
    Vector3 Drawn(Vector3 current, float alpha) const;
    void Reset() { recorded = false; }

private:
    Vector3 previous;
    Vector3 latest;
    bool recorded = false;
};

} // namespace Engine
