#pragma once

#include "platform/input/Touch.h"

#include <cstdint>
#include <vector>

namespace Engine {

// Turns a stream of press / move / release events (from touch screens, the
// mouse or a script) into the per-frame list of touches the game reads.
//
// Events arrive between frames; Update() is called once per frame and
// publishes what happened since the last call. A finger that goes down and up
// within one frame still shows Began in that frame and Ended in the next, so
// a quick tap is never lost. Touches keep the order in which they began.
class TouchTracker {
public:
    /// Identifies a contact at its source (a touch device finger, the mouse,
    /// a scripted finger). Only needs to be unique while the contact is held.
    using ContactKey = std::uint64_t;

    void Press(ContactKey key, ScreenPoint at, TouchSource source = TouchSource::Screen);
    void Move(ContactKey key, ScreenPoint to);
    void Release(ContactKey key, ScreenPoint at);
    /// Release where the contact last was.
    void Release(ContactKey key);
    /// The system took this contact away; it is reported as Canceled, not Ended.
    void Cancel(ContactKey key);
    void CancelAll();

    /// True while the contact is down and not yet released or cancelled.
    bool IsHeld(ContactKey key) const;

    /// Publishes this frame's touches.
    void Update();

    const std::vector<Touch>& Touches() const { return touches; }
    /// The touch with this finger id in the current frame, or null.
    const Touch* FindTouch(int fingerId) const;

private:
    struct Contact {
        ContactKey Key = 0;
        int FingerId = 0;
        TouchSource Source = TouchSource::Screen;
        ScreenPoint Position;
        ScreenPoint StartPosition;
        ScreenPoint LastReported;
        bool Reported = false;  // has appeared in at least one frame
        bool Finishing = false; // released or cancelled, waiting to be reported
        bool Canceled = false;
        bool Gone = false; // its last frame has been published
    };

    Contact* FindHeld(ContactKey key);
    const Contact* FindHeld(ContactKey key) const;
    int LowestFreeFingerId() const;

    std::vector<Contact> contacts; // in the order the touches began
    std::vector<Touch> touches;
};

} // namespace Engine
