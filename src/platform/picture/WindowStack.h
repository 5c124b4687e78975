#pragma once

#include <cstddef>
#include <functional>

#include "platform/core/Component.h"

namespace Engine {

/// Windows open over the game (the pause window, the map, a freed puppy's
/// screen), the last opened on top. Back (Escape, the pad's east button)
/// closes only the topmost, one window per press. A window whose component
/// is destroyed drops out by itself. Main thread only.
class WindowStack {
public:
    using CloseFn = std::function<void()>;

    /// Puts the window on top, or moves it there when it is open already.
    static void Opened(Component& window, CloseFn close);
    static void Closed(const Component& window);
    /// Closes the topmost window that is still alive; false when none is open.
    static bool CloseTopmost();
    static bool AnyOpen();
    /// The topmost window, or null.
    static Component* Topmost();
    static std::size_t Count();
};

} // namespace Engine
