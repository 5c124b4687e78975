/*
 * Keeps the last two recorded positions and blends between them for drawing, using the current
 * position where a blend would mislead.
 */
#include "platform/picture/Interpolation.h"

namespace Engine {

void MotionHistory::Record(Vector3 position) {
    // The first record fills both positions, so no blend starts from an unset one.
    previous = recorded ? latest : position;
    latest = position;
    recorded = true;
    countKnown = false;
}

void MotionHistory::Record(Vector3 position, uint32_t changes) {
    // Comes first because it clears countKnown.
    Record(position);
    recordedChanges = changes;
    countKnown = true;
}

Vector3 MotionHistory::Drawn(Vector3 current, float alpha) const {
    if (!recorded || !(current == latest)) return current;
    if (Vector3::Distance(previous, latest) > TELEPORT_DISTANCE) return current;
    return Vector3::Lerp(previous, latest, alpha);
}

} // namespace Engine
