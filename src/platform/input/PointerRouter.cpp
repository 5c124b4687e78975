/*
 * Compares each finger's target with the one remembered from the last frame and turns differences
 * into Enter and Exit events. Update finishes the frame's events and the new hover list before
 * Dispatch calls the listeners, so a handler that asks TargetUnder or FingersOver gets this
 * frame's answer. Hovers carry over between frames; events last until the next Update.
 */
#include "platform/input/PointerRouter.h"

#include <algorithm>

namespace Engine {

void PointerRouter::Emit(PointerEvent::KindEnum kind, PointerTarget target, int fingerId, ScreenPoint at) {
    events.push_back(PointerEvent{kind, target, fingerId, at});
}

const std::vector<PointerEvent>& PointerRouter::Update(const std::vector<Touch>& touches,
                                                       const PointerHitTest& hitTest) {
    events.clear();
    std::vector<Hover> next;
    next.reserve(touches.size());

    for (const Touch& touch : touches) {
        auto previous =
            std::find_if(hovers.begin(), hovers.end(), [&](const Hover& h) { return h.FingerId == touch.FingerId; });
        PointerTarget before = previous != hovers.end() ? previous->Target : NoPointerTarget;
        bool down = touch.Phase != TouchPhase::Ended && touch.Phase != TouchPhase::Canceled;
        // A lifted or cancelled finger counts as over nothing, so it exits without a hit test. A
        // slide from target 5 to target 7 gives Exit 5 and then Enter 7.
        PointerTarget now = (down && hitTest) ? hitTest(touch.Position) : NoPointerTarget;

        if (now != before) {
            if (before != NoPointerTarget) Emit(PointerEvent::KindEnum::Exit, before, touch.FingerId, touch.Position);
            if (now != NoPointerTarget) Emit(PointerEvent::KindEnum::Enter, now, touch.FingerId, touch.Position);
        }
        if (previous != hovers.end()) previous->Target = NoPointerTarget; // handled; not a vanished finger
        // Only fingers on a target are kept. The position is stored for the Exit sent if the touch
        // is gone by the next frame.
        if (now != NoPointerTarget) next.push_back(Hover{touch.FingerId, now, touch.Position});
    }

    // Fingers whose touch vanished without an end phase still leave their target.
    for (const Hover& h : hovers)
        if (h.Target != NoPointerTarget) Emit(PointerEvent::KindEnum::Exit, h.Target, h.FingerId, h.Position);

    hovers = std::move(next);
    Dispatch();
    return events;
}

void PointerRouter::Dispatch() {
    for (const PointerEvent& e : events) {
        // Handlers may add or remove listeners, so look each one up again
        // before calling it: one removed by an earlier handler is skipped.
        std::vector<ListenerId> ids;
        // Ids are gathered per event, so a listener added by a handler misses the event in
        // progress but gets later ones for its target in this same frame.
        for (const Listener& l : listeners)
            if (l.Target == e.Target) ids.push_back(l.Id);
        for (ListenerId id : ids) {
            auto it = std::find_if(listeners.begin(), listeners.end(), [id](const Listener& l) { return l.Id == id; });
            if (it == listeners.end()) continue;
            Handler call = it->Call; // the handler may remove itself while running
            call(e);
        }
    }
}

PointerTarget PointerRouter::TargetUnder(int fingerId) const {
    for (const Hover& h : hovers)
        if (h.FingerId == fingerId) return h.Target;
    return NoPointerTarget;
}

int PointerRouter::FingersOver(PointerTarget target) const {
    return static_cast<int>(
        std::count_if(hovers.begin(), hovers.end(), [target](const Hover& h) { return h.Target == target; }));
}

PointerRouter::ListenerId PointerRouter::Listen(PointerTarget target, Handler handler) {
    // Ids count up from 1, so a removed listener's id is not handed out again.
    ListenerId id = nextListenerId++;
    listeners.push_back(Listener{id, target, std::move(handler)});
    return id;
}

void PointerRouter::Unlisten(ListenerId id) {
    std::erase_if(listeners, [id](const Listener& l) { return l.Id == id; });
}

} // namespace Engine
