/*
 * Keeps a list of contacts that the event calls change between frames, and builds the touches the
 * game reads from it in Update. A contact is first held, then Finishing once it is released or
 * cancelled, and Gone once its last frame is published. FindHeld passes over finishing contacts,
 * so a key pressed again before its old touch has ended starts a new contact beside it.
 */
#include "platform/input/TouchTracker.h"

#include <algorithm>

namespace Engine {

std::string_view TouchPhaseName(TouchPhase phase) {
    switch (phase) {
    case TouchPhase::Began: return "Began";
    case TouchPhase::Moved: return "Moved";
    case TouchPhase::Stationary: return "Stationary";
    case TouchPhase::Ended: return "Ended";
    case TouchPhase::Canceled: return "Canceled";
    }
    return "?";
}

TouchTracker::Contact* TouchTracker::FindHeld(ContactKey key) {
    for (Contact& c : contacts)
        if (c.Key == key && !c.Finishing) return &c;
    return nullptr;
}

const TouchTracker::Contact* TouchTracker::FindHeld(ContactKey key) const {
    for (const Contact& c : contacts)
        if (c.Key == key && !c.Finishing) return &c;
    return nullptr;
}

int TouchTracker::LowestFreeFingerId() const {
    // A contact whose last frame is already published frees its id at once.
    for (int id = 0;; ++id) {
        bool used = std::any_of(contacts.begin(), contacts.end(),
                                [id](const Contact& c) { return !c.Gone && c.FingerId == id; });
        if (!used) return id;
    }
}

void TouchTracker::Press(ContactKey key, ScreenPoint at, TouchSource source) {
    if (Contact* held = FindHeld(key)) {
        // A repeated press without a release (lost event): treat it as a move.
        held->Position = at;
        return;
    }
    Contact c;
    c.Key = key;
    // Taken before the contact joins the list, where its default id of 0 would count as used.
    c.FingerId = LowestFreeFingerId();
    c.Source = source;
    c.Position = at;
    c.LastReported = at;
    contacts.push_back(c);
}

void TouchTracker::Move(ContactKey key, ScreenPoint to) {
    if (Contact* held = FindHeld(key)) held->Position = to;
}

void TouchTracker::Release(ContactKey key, ScreenPoint at) {
    if (Contact* held = FindHeld(key)) {
        held->Position = at;
        held->Finishing = true;
    }
}

void TouchTracker::Release(ContactKey key) {
    if (Contact* held = FindHeld(key)) held->Finishing = true;
}

void TouchTracker::Cancel(ContactKey key) {
    if (Contact* held = FindHeld(key)) {
        held->Finishing = true;
        held->Canceled = true;
    }
}

void TouchTracker::CancelAll() {
    for (Contact& c : contacts) {
        // A contact already released keeps its normal end and is still reported as Ended.
        if (!c.Finishing) {
            c.Finishing = true;
            c.Canceled = true;
        }
    }
}

bool TouchTracker::IsHeld(ContactKey key) const { return FindHeld(key) != nullptr; }

void TouchTracker::Update() {
    // Contacts whose end was published by the previous call go first, so that an end is shown for
    // one frame only.
    std::erase_if(contacts, [](const Contact& c) { return c.Gone; });
    touches.clear();
    for (Contact& c : contacts) {
        Touch t;
        t.FingerId = c.FingerId;
        t.Position = c.Position;
        t.StartPosition = c.StartPosition;
        t.Source = c.Source;
        if (!c.Reported) {
            // Even if the finger is already up, its first frame shows Began;
            // the end follows in the next frame.
            t.Phase = TouchPhase::Began;
            c.Reported = true;
            // The start is fixed here and not in Press, so it includes moves made before the first
            // frame. A press at x = 10 moved to x = 14 before Update begins at 14, with no delta.
            c.StartPosition = c.Position;
            t.StartPosition = c.Position;
        } else {
            // Measured from the last published position, so several moves between frames add up:
            // 10 to 13 to 18 gives 8. A touch that ends in this frame carries its final movement
            // as well.
            t.DeltaPosition = c.Position - c.LastReported;
            if (c.Finishing) {
                t.Phase = c.Canceled ? TouchPhase::Canceled : TouchPhase::Ended;
                c.Gone = true;
            } else if (c.Position != c.LastReported) {
                t.Phase = TouchPhase::Moved;
            } else {
                t.Phase = TouchPhase::Stationary;
            }
        }
        c.LastReported = c.Position;
        touches.push_back(t);
    }
}

// The pointer refers into the published list, which the next Update clears, so it must not be kept
// across frames.
const Touch* TouchTracker::FindTouch(int fingerId) const {
    for (const Touch& t : touches)
        if (t.FingerId == fingerId) return &t;
    return nullptr;
}

} // namespace Engine
