/*
 * Turns pointer, wheel, key and text input into calls on the handler components of UI objects.
 * HandleSdlEvent translates SDL events into the same entry points that other input code can call
 * directly. Pointer input is matched to an object by a hit test and then passed up the parents to
 * a handler, while keys and text go straight to the selected object. A PointerState carries each
 * press from PointerDown through PointerMove to PointerUp, where it ends as a drag or a possible
 * click. Objects are remembered by Handle and resolved again before use.
 */
#include "platform/picture/UiEventSystem.h"

#include <SDL.h>

#include "platform/core/GameObject.h"
#include "platform/picture/Canvas.h"
#include "platform/picture/InputField.h"

namespace Engine {

namespace {

// The system constructed last wins; destroying an earlier one leaves this pointer alone.
UiEventSystem* currentEvents = nullptr;

// Looks at this one object only and returns its first active, enabled component that implements
// Handler. The handler interfaces are unrelated to Component, so the dynamic_cast is a cross-cast
// that succeeds when the component's class derives from both.
template <class Handler> Handler* HandlerOn(GameObject& o) {
    for (Component* c : o.Components())
        if (auto* h = dynamic_cast<Handler*>(c); h && c->IsActiveAndEnabled()) return h;
    return nullptr;
}

/// The nearest object from `o` up that answers Handler.
template <class Handler> Handler* FindHandler(GameObject* o, GameObject** owner = nullptr) {
    // A null start skips the loop, so the result of a missed hit test can be passed in directly.
    // On failure `owner` is not written, which is why callers initialise theirs to nullptr.
    for (; o; o = o->Parent())
        if (Handler* h = HandlerOn<Handler>(*o)) {
            if (owner) *owner = o;
            return h;
        }
    return nullptr;
}

} // namespace

// What is remembered about one pointer id between events. It is created the first time the id is
// used and kept until the system is destroyed.
struct UiEventSystem::PointerState {
    int id = 0;
    bool down = false;
    bool dragging = false;
    Vector2 position, pressPosition;
    Handle<GameObject> hovered;
    Handle<GameObject> pressed; // the element the press landed on
    Handle<GameObject> dragTarget;
    PointerEventData Data(Vector2 delta = {}) const { return {id, position, pressPosition, delta, {}}; }
};

UiEventSystem::UiEventSystem() { currentEvents = this; }

UiEventSystem::~UiEventSystem() {
    for (auto* p : pointers) delete p;
    if (currentEvents == this) currentEvents = nullptr;
}

UiEventSystem* UiEventSystem::Current() { return currentEvents; }

UiEventSystem::PointerState& UiEventSystem::State(int pointerId) {
    for (auto* p : pointers)
        if (p->id == pointerId) return *p;
    // Each state has its own allocation, so a reference from State stays valid when a later id
    // makes the vector grow, even if that happens inside a callback.
    pointers.push_back(new PointerState{});
    pointers.back()->id = pointerId;
    return *pointers.back();
}

GameObject* UiEventSystem::Selected() const { return selected.Get(); }

void UiEventSystem::SetSelected(GameObject* object) {
    GameObject* old = selected.Get();
    if (old == object) return;
    // Stored before the callbacks run, so a handler that asks for the selection during OnDeselect
    // already sees the new one.
    selected = Handle<GameObject>(object);
    if (old)
        if (auto* h = HandlerOn<ISelectHandler>(*old)) h->OnDeselect();
    if (object)
        if (auto* h = HandlerOn<ISelectHandler>(*object)) h->OnSelect();
}

// While the pointer is down, the answer depends on where the press landed, so dragging off an
// element still counts as UI. Otherwise its last position is hit-tested. An id that has sent no
// events gives false.
bool UiEventSystem::IsPointerOverUi(int pointerId) const {
    for (auto* p : pointers)
        if (p->id == pointerId) return p->down ? bool(p->pressed) : UiHitTest(p->position) != nullptr;
    return false;
}

bool UiEventSystem::IsTyping() const {
    GameObject* s = selected.Get();
    auto* field = s ? s->GetComponent<InputField>() : nullptr;
    // Being selected is not enough: a field that was not Interactable when selected has no focus.
    return field && field->IsFocused();
}

void UiEventSystem::PointerEnter(GameObject* target, int pointerId, Vector2 reference) {
    if (auto* h = FindHandler<IPointerEnterHandler>(target))
        h->OnPointerEnter({pointerId, reference, reference, {}, {}});
}

void UiEventSystem::PointerExit(GameObject* target, int pointerId, Vector2 reference) {
    if (auto* h = FindHandler<IPointerExitHandler>(target)) h->OnPointerExit({pointerId, reference, reference, {}, {}});
}

// Sends exit before enter, and only when the hit object changes. Both use p.position, so callers
// update that first. Moving between two children of one handler still sends that handler an exit
// and then an enter.
void UiEventSystem::UpdateHover(PointerState& p, GameObject* hit) {
    if (!TrackHover || p.hovered.Get() == hit) return;
    if (GameObject* old = p.hovered.Get()) PointerExit(old, p.id, p.position);
    p.hovered = Handle<GameObject>(hit);
    if (hit) PointerEnter(hit, p.id, p.position);
}

void UiEventSystem::PointerDown(int pointerId, Vector2 reference) {
    PointerState& p = State(pointerId);
    p.position = p.pressPosition = reference;
    p.down = true;
    p.dragging = false;
    GameObject* hit = UiHitTest(reference);
    UpdateHover(p, hit);
    p.pressed = Handle<GameObject>(hit);
    p.dragTarget = {};
    // Pressing anything else ends typing in a text field.
    GameObject* selectable = nullptr;
    // If nothing up the chain answers ISelectHandler, `selectable` stays null and the call below
    // clears the selection.
    FindHandler<ISelectHandler>(hit, &selectable);
    SetSelected(selectable);
    if (auto* h = FindHandler<IPointerDownHandler>(hit)) h->OnPointerDown(p.Data());
}

void UiEventSystem::PointerMove(int pointerId, Vector2 reference) {
    PointerState& p = State(pointerId);
    Vector2 delta = reference - p.position;
    p.position = reference;
    UpdateHover(p, UiHitTest(reference));
    if (!p.down) return;
    // The distance is measured from the press point, so slow movement adds up: a press at (100,
    // 100) becomes a drag at (106, 108), exactly 10 away. If no parent handles drags, `dragging`
    // stays false and the release can still be a click, however far the pointer went.
    if (!p.dragging && Vector2::Distance(reference, p.pressPosition) >= DRAG_THRESHOLD) {
        GameObject* owner = nullptr;
        if (auto* h = FindHandler<IDragHandler>(p.pressed.Get(), &owner)) {
            p.dragging = true;
            p.dragTarget = Handle<GameObject>(owner);
            h->OnBeginDrag(p.Data(delta));
        }
    }
    // The move that starts a drag also gets an OnDrag with the same delta. The target is resolved
    // again because OnBeginDrag may have disabled or destroyed it.
    if (p.dragging)
        if (GameObject* t = p.dragTarget.Get())
            if (auto* h = HandlerOn<IDragHandler>(*t)) h->OnDrag(p.Data(delta));
}

void UiEventSystem::PointerUp(int pointerId, Vector2 reference) {
    PointerState& p = State(pointerId);
    p.position = reference;
    if (!p.down) return;
    p.down = false;
    GameObject* pressed = p.pressed.Get();
    // The release goes to the element that was pressed, wherever the pointer is now, so a
    // Selectable can clear its pressed look after the pointer has left it.
    if (auto* h = FindHandler<IPointerUpHandler>(pressed)) h->OnPointerUp(p.Data());
    if (p.dragging) {
        if (GameObject* t = p.dragTarget.Get())
            if (auto* h = HandlerOn<IDragHandler>(*t)) h->OnEndDrag(p.Data());
    } else if (pressed) {
        // A click needs the release over the element that got the press.
        GameObject* pressOwner = nullptr;
        GameObject* releaseOwner = nullptr;
        // Comparing the objects that own the handler, not the objects hit, lets a press on one
        // child and a release on another child of the same button count as a click.
        auto* h = FindHandler<IPointerClickHandler>(pressed, &pressOwner);
        FindHandler<IPointerClickHandler>(UiHitTest(reference), &releaseOwner);
        if (h && pressOwner == releaseOwner) h->OnPointerClick(p.Data());
    }
    p.pressed = {};
    p.dragTarget = {};
    p.dragging = false;
    // A finger that lifts is no longer over anything; the mouse still is.
    if (pointerId != MOUSE_POINTER) UpdateHover(p, nullptr);
}

void UiEventSystem::Scroll(Vector2 reference, Vector2 steps) {
    if (auto* h = FindHandler<IScrollHandler>(UiHitTest(reference)))
        h->OnScroll({MOUSE_POINTER, reference, reference, {}, steps});
}

void UiEventSystem::Key(UiKey key) {
    // Unlike pointer events, keys do not climb to the parents; the selected object handles them or
    // they are dropped.
    if (GameObject* s = selected.Get())
        if (auto* h = HandlerOn<ISelectHandler>(*s)) h->OnKey(key);
}

void UiEventSystem::TextInput(const std::string& utf8) {
    if (GameObject* s = selected.Get())
        if (auto* h = HandlerOn<ISelectHandler>(*s)) h->OnTextInput(utf8);
}

// The return value tells the caller whether to keep the event from the game. Releases and motion
// return false even though they update pointer state, and keys and text are claimed only while
// something is selected.
bool UiEventSystem::HandleSdlEvent(const SDL_Event& e, const std::function<Vector2(float, float)>& toReference) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT) return false;
        PointerDown(MOUSE_POINTER, toReference(float(e.button.x), float(e.button.y)));
        return IsPointerOverUi(MOUSE_POINTER);
    case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) return false;
        PointerUp(MOUSE_POINTER, toReference(float(e.button.x), float(e.button.y)));
        return false;
    case SDL_MOUSEMOTION: PointerMove(MOUSE_POINTER, toReference(float(e.motion.x), float(e.motion.y))); return false;
    case SDL_MOUSEWHEEL: {
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        // SDL reports reversed values when the wheel direction is flipped, so multiplying by -1
        // restores the usual sign.
        float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        Scroll(toReference(float(mx), float(my)), {float(e.wheel.x) * dir, float(e.wheel.y) * dir});
        return true;
    }
    case SDL_TEXTINPUT:
        if (!selected) return false;
        TextInput(e.text.text);
        return true;
    case SDL_KEYDOWN: {
        if (!selected) return false;
        switch (e.key.keysym.sym) {
        case SDLK_LEFT: Key(UiKey::Left); return true;
        case SDLK_RIGHT: Key(UiKey::Right); return true;
        case SDLK_UP: Key(UiKey::Up); return true;
        case SDLK_DOWN: Key(UiKey::Down); return true;
        case SDLK_BACKSPACE: Key(UiKey::Backspace); return true;
        case SDLK_DELETE: Key(UiKey::Delete); return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: Key(UiKey::Return); return true;
        case SDLK_ESCAPE: Key(UiKey::Escape); return true;
        case SDLK_HOME: Key(UiKey::Home); return true;
        case SDLK_END: Key(UiKey::End); return true;
        default: return false;
        }
    }
    default: return false;
    }
}

} // namespace Engine
