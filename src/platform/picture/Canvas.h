#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/art/Color.h"
#include "platform/core/Component.h"
#include "platform/picture/RectTransform.h"

union SDL_Event;

namespace Engine {

class Graphics;

/// A UI component that draws: images, texts, input fields.
class Graphic : public Component {
public:
    Color Tint = Color::White();
    /// Whether pointers hit it (and it blocks what lies below).
    bool RaycastTarget = true;
    /// Set by buttons and other widgets for their pressed, highlighted and
    /// disabled looks; multiplied into Tint.
    Color StateTint = Color::White();

    virtual void DrawUi(Graphics& g, const UiPlacement& where) = 0;
    Color DrawnColor() const { return Tint * StateTint; }
};

/// The root of a screen-space UI tree at the reference resolution. Children
/// draw in tree order (later siblings on top); canvases with a higher
/// SortingOrder draw over lower ones, and all UI draws over the world.
class Canvas : public Component {
public:
    int SortingOrder = 0;

    /// Applies layout groups and scroll positions, then draws the tree.
    void Draw(Graphics& g);
    /// Layout only (hit tests right after a change use it).
    void ApplyLayout();
    /// The topmost raycast target under a reference point, or null.
    GameObject* HitTest(Vector2 reference);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnSceneChanged(Scene& previous) override;
};

/// All canvases of the loaded scenes, back to front.
std::vector<Canvas*> CanvasesInDrawOrder();
/// The topmost UI object under a reference point across every canvas; null
/// when the point is over no raycast target (the world is behind it).
GameObject* UiHitTest(Vector2 reference);

/// A UI object as a plain number and back (0 is none): what the input
/// layer keeps to tell pointer enter and exit apart per element.
uint64_t UiTargetId(GameObject* object);
GameObject* UiTargetObject(uint64_t id);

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
