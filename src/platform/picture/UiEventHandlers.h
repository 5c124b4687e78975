#pragma once

#include <string>

#include "platform/core/Math.h"

namespace Engine {

struct PointerEventData {
    int PointerId = 0;
    Vector2 Position;      ///< reference pixels
    Vector2 PressPosition; ///< where the pointer went down
    Vector2 Delta;         ///< since the last event
    Vector2 Scroll;        ///< wheel steps, y positive away from the user
};

enum class UiKey { Left, Right, Up, Down, Backspace, Delete, Return, Escape, Home, End };

// Components answer UI events by deriving from these. An event goes to the
// nearest object, from the one hit up through its parents, that has an
// enabled component answering it.
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(const PointerEventData& e) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(const PointerEventData& e) = 0;
};
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& e) { (void)e; }
    virtual void OnDrag(const PointerEventData& e) = 0;
    virtual void OnEndDrag(const PointerEventData& e) { (void)e; }
};
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(const PointerEventData& e) = 0;
};
/// Keyboard focus: the selected object gets keys and typed text.
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
    virtual void OnKey(UiKey key) { (void)key; }
    virtual void OnTextInput(const std::string& utf8) { (void)utf8; }
};

} // namespace Engine
