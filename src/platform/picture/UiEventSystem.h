#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/picture/UiEventHandlers.h"

union SDL_Event;

namespace Engine {

class GameObject;

/// Turns pointer presses, moves, releases, wheel steps, keys and typed text
/// into UI events: clicks (press and release on the same element without a
/// drag), drags, scrolls, hover enter and exit, and keyboard focus.
/// One exists per process (the game makes it with the picture system).
class UiEventSystem {
public:
    /// Pointer id the mouse uses; fingers use their own ids.
    static constexpr int MOUSE_POINTER = -1;
    /// Pixels a pressed pointer moves before a press becomes a drag.
    static constexpr float DRAG_THRESHOLD = 10;

    UiEventSystem();
    ~UiEventSystem();
    UiEventSystem(const UiEventSystem&) = delete;
    UiEventSystem& operator=(const UiEventSystem&) = delete;
    static UiEventSystem* Current();

    /// Hover enter and exit from pointer moves. The input layer turns it off
    /// when it routes pointer enter and exit itself (PointerEnter/PointerExit).
    bool TrackHover = true;

    void PointerDown(int pointerId, Vector2 reference);
    void PointerMove(int pointerId, Vector2 reference);
    void PointerUp(int pointerId, Vector2 reference);
    void Scroll(Vector2 reference, Vector2 steps);
    void Key(UiKey key);
    void TextInput(const std::string& utf8);

    /// Enter and exit for an element, sent up to the nearest handler.
    void PointerEnter(GameObject* target, int pointerId, Vector2 reference);
    void PointerExit(GameObject* target, int pointerId, Vector2 reference);

    /// Mouse, wheel, key and text events from SDL; `toReference` maps window
    /// coordinates. Returns true when the event was used by the UI.
    bool HandleSdlEvent(const SDL_Event& e, const std::function<Vector2(float x, float y)>& toReference);

    GameObject* Selected() const;
    void SetSelected(GameObject* object);
    /// True while the pointer is down on a UI element (the game then ignores it).
    bool IsPointerOverUi(int pointerId) const;
    /// True while a text field takes the keyboard (game keys should rest).
    bool IsTyping() const;

private:
    struct PointerState;
    PointerState& State(int pointerId);
    void UpdateHover(PointerState& p, GameObject* hit);

    std::vector<PointerState*> pointers;
    Handle<GameObject> selected;
};

} // namespace Engine
