#pragma once

#include "platform/input/Touch.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Engine {

/// Something on the screen a finger can be over (a UI element); 0 means none.
/// The UI layer chooses the numbers; the router only compares them.
using PointerTarget = std::uint64_t;
inline constexpr PointerTarget NoPointerTarget = 0;

/// Answers which target lies topmost under a screen point (NoPointerTarget if none).
using PointerHitTest = std::function<PointerTarget(ScreenPoint)>;

struct PointerEvent {
    enum class KindEnum : std::uint8_t { Enter, Exit };
    KindEnum Kind = KindEnum::Enter;
    PointerTarget Target = NoPointerTarget;
    int FingerId = 0;
    ScreenPoint Position;
};

// Tells UI elements when a finger (or the mouse acting as one) comes onto them
// and when it leaves, separately for every finger.
//
// A finger is over a target from its first frame while it stays down; it
// exits when it slides off, when it is lifted (Ended) or cancelled, or when
// its touch disappears. Within a frame, events follow the order of the
// touches, and a finger's Exit comes before its Enter on the next target.
class PointerRouter {
public:
    using Handler = std::function<void(const PointerEvent&)>;
    using ListenerId = std::uint64_t;

    /// Runs once per frame after the touches are updated; returns this
    /// frame's events, which were also passed to the listeners of their target.
    const std::vector<PointerEvent>& Update(const std::vector<Touch>& touches, const PointerHitTest& hitTest);

    const std::vector<PointerEvent>& Events() const { return events; }

    /// The target the finger is over now, or NoPointerTarget.
    PointerTarget TargetUnder(int fingerId) const;
    /// How many fingers are over the target now.
    int FingersOver(PointerTarget target) const;

    /// Calls the handler for every Enter and Exit of this target. A handler
    /// may add or remove listeners; a listener removed during a dispatch
    /// is not called again, one added is called from the next event.
    ListenerId Listen(PointerTarget target, Handler handler);
    void Unlisten(ListenerId id);

private:
    struct Hover {
        int FingerId = 0;
        PointerTarget Target = NoPointerTarget;
        ScreenPoint Position;
    };
    struct Listener {
        ListenerId Id = 0;
        PointerTarget Target = NoPointerTarget;
        Handler Call;
    };

    void Emit(PointerEvent::KindEnum kind, PointerTarget target, int fingerId, ScreenPoint at);
    void Dispatch();

    std::vector<Hover> hovers;
    std::vector<PointerEvent> events;
    std::vector<Listener> listeners;
    ListenerId nextListenerId = 1;
};

} // namespace Engine
