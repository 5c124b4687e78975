/*
 * Moves a focus among a screen's buttons according to the keys held each frame. Update reads the
 * shared key source and passes it to Step, where one latch per key turns holding into single
 * presses that move, click or go back. Move chooses a target by geometry through NextFocus, and
 * Focus transfers the enlarged scale and the highlight. OnEnable prepares the latches and the
 * first focus before any stepping.
 */
#include "platform/picture/MenuNavigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/picture/RectTransform.h"
#include "platform/picture/WindowStack.h"

namespace Engine {

namespace {
// A static inside the function is built on first use, so the source can be set at any point of
// start-up.
std::function<MenuKeys()>& KeySource() {
    static std::function<MenuKeys()> source;
    return source;
}

Vector2 Centre(const RectF& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }
} // namespace

int NextFocus(const std::vector<RectF>& rects, int from, int dx, int dy) {
    if (from < 0 || from >= static_cast<int>(rects.size())) return -1;
    const Vector2 start = Centre(rects[static_cast<std::size_t>(from)]);
    int best = -1;
    float bestScore = std::numeric_limits<float>::max();
    for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
        if (i == from) continue;
        const Vector2 c = Centre(rects[static_cast<std::size_t>(i)]);
        // Distance in the wanted direction; zero or less means level with the start or behind it.
        // Moving right, a centre 100 across and 40 down scores 100 + 2 * 40 = 180 and loses to one
        // 150 straight across.
        const float along = (c.x - start.x) * static_cast<float>(dx) + (c.y - start.y) * static_cast<float>(dy);
        if (along <= 0) continue;
        const float aside =
            std::abs((c.x - start.x) * static_cast<float>(dy) - (c.y - start.y) * static_cast<float>(dx));
        const float score = along + 2 * aside;
        // The strict comparison lets the earlier button win a tie.
        if (score < bestScore) bestScore = score, best = i;
    }
    return best;
}

void MenuNavigation::SetKeySource(std::function<MenuKeys()> source) { KeySource() = std::move(source); }

bool MenuNavigation::Latch::Went(bool now) {
    // True only on the step where the key goes down. A key already held at opening has ignored
    // set, so it must be released and pressed again before it counts.
    const bool wentDown = now && !held && !ignored;
    if (!now) ignored = false;
    held = now;
    return wentDown;
}

std::vector<Button*> MenuNavigation::Usable() const {
    std::vector<Button*> out;
    for (const auto& handle : Buttons)
        if (Button* b = handle.Get(); b && b->Interactable && b->Object().ActiveInHierarchy()) out.push_back(b);
    return out;
}

void MenuNavigation::Unfocus() {
    // The scale returns to exactly 1, not to whatever the button had before it was focused.
    if (Button* old = focused.Get()) old->Object().transform.SetLocalScale({1, 1, 1});
    focused = {};
}

void MenuNavigation::Focus(Button* button) {
    // Focusing the same button again leaves its scale and the highlight alone.
    if (button == focused.Get()) return;
    Unfocus();
    if (!button) {
        if (GameObject* h = Highlight.Get()) h->SetActive(false);
        return;
    }
    focused = button;
    button->Object().transform.SetLocalScale({FocusScale, FocusScale, 1});
    if (GameObject* h = Highlight.Get()) {
        h->SetParent(&button->Object(), false);
        h->SetActive(true);
    }
}

void MenuNavigation::OnEnable() {
    // Whatever is held as the screen opens belongs to what opened it.
    const MenuKeys now = KeySource() ? KeySource()() : MenuKeys{};
    const std::pair<Latch*, bool> latches[] = {{&left, now.Left}, {&right, now.Right}, {&up, now.Up},
                                               {&down, now.Down}, {&press, now.Press}, {&back, now.Back}};
    // Setting both flags marks a held key as old; a free key starts ready for its first press.
    for (auto [latch, held] : latches) *latch = {held, held};
    Focus(DefaultButton.Get());
}

void MenuNavigation::OnDisable() { Unfocus(); }

void MenuNavigation::Update() { Step(KeySource() ? KeySource()() : MenuKeys{}); }

void MenuNavigation::Move(int dx, int dy) {
    const std::vector<Button*> usable = Usable();
    std::vector<RectF> rects;
    int from = -1;
    for (Button* b : usable) {
        if (b == focused.Get()) from = static_cast<int>(rects.size());
        const auto* rt = b->GetComponent<RectTransform>();
        // A button without a RectTransform still adds an empty rectangle, because rects and usable
        // must share their indexes.
        rects.push_back(rt ? rt->ScreenRect() : RectF{});
    }
    if (from < 0) {
        // Focus lost (its button hidden): start again from the default.
        Button* fallback = DefaultButton.Get();
        // A default that is itself unusable gives way to the first usable button, or to no focus
        // when there is none.
        if (std::find(usable.begin(), usable.end(), fallback) == usable.end())
            fallback = usable.empty() ? nullptr : usable.front();
        Focus(fallback);
        return;
    }
    if (int next = NextFocus(rects, from, dx, dy); next >= 0) Focus(usable[static_cast<std::size_t>(next)]);
}

bool MenuNavigation::Covered() const {
    const Component* top = WindowStack::Topmost();
    if (!top) return false;
    const GameObject& window = top->Object();
    // A window that is this object or one of its ancestors counts as the screen's own.
    return &window != &Object() && !Object().IsChildOf(window);
}

void MenuNavigation::Step(const MenuKeys& held) {
    // Under another window only back acts: the window on top has the keys.
    const bool covered = Covered();
    // The latches advance even while covered; otherwise a key still held when the window closes
    // would look newly pressed.
    const bool moves[] = {left.Went(held.Left), right.Went(held.Right), up.Went(held.Up), down.Went(held.Down)};
    // Went is called before the covered test so that short-circuiting cannot skip it.
    const bool pressed = press.Went(held.Press) && !covered;
    const bool wentBack = back.Went(held.Back);
    if (!covered) {
        if (moves[0]) Move(-1, 0);
        if (moves[1]) Move(1, 0);
        if (moves[2]) Move(0, -1);
        if (moves[3]) Move(0, 1);
    }
    if (pressed) {
        // Moves have already run, so a press in the same step clicks the newly focused button. Its
        // state is checked again because it may have been disabled since it got the focus.
        Button* b = focused.Get();
        if (b && b->Interactable && b->Object().ActiveInHierarchy()) b->OnClick.Invoke();
    }
    // OnBack runs when closing windows is turned off or when CloseTopmost reports that it closed
    // none.
    if (wentBack && !(BackClosesWindows && WindowStack::CloseTopmost())) OnBack.Invoke();
}

} // namespace Engine
