#pragma once

#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Handle.h"
#include "platform/picture/Button.h"
#include "platform/picture/Geometry.h"

namespace Engine {

/// The menu controls held this frame, whatever device holds them.
struct MenuKeys {
    bool Left = false, Right = false, Up = false, Down = false;
    bool Press = false, Back = false;
};

/// Of `rects`, the one a move from `from` in the direction (dx, dy) lands on
/// (y down): the nearest whose centre lies that way, straying sideways
/// counting double. -1 when none lies that way.
int NextFocus(const std::vector<RectF>& rects, int from, int dx, int dy);

/// Keyboard and pad control of a screen's buttons: the default button has
/// the focus when the screen opens, directions move it, Press clicks it and
/// Back closes the topmost window, else runs OnBack; while a window other
/// than its own is on top, only back acts. Only a control that
/// goes down while the screen is shown counts, so the key that opened the
/// screen does not also act in it. The focused button wears the Highlight
/// (moved under it) and grows a little.
class MenuNavigation : public Component {
public:
    std::vector<Handle<Button>> Buttons;
    Handle<Button> DefaultButton;
    /// Put under the focused button, filling it; none when null.
    Handle<GameObject> Highlight;
    /// Off where another part closes the open windows on back (in play).
    bool BackClosesWindows = true;
    Event<> OnBack;
    float FocusScale = 1.08f;

    /// Where every menu reads its keys (the game's input sets it); no keys
    /// are held while it is empty.
    static void SetKeySource(std::function<MenuKeys()> source);

    Button* Focused() const { return focused.Get(); }
    void Focus(Button* button);
    /// One frame of navigation with these keys held (Update passes the source's).
    void Step(const MenuKeys& held);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    struct Latch {
        bool held = false;    // down in the last step
        bool ignored = false; // down since the screen opened: waits for its release
        bool Went(bool now);
    };
    std::vector<Button*> Usable() const;
    /// A window other than this screen's own is on top.
    bool Covered() const;
    void Move(int dx, int dy);
    void Unfocus();

    Handle<Button> focused;
    Latch left, right, up, down, press, back;
};

} // namespace Engine
