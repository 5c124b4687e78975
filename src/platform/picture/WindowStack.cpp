/*
 * Keeps the open windows in order, newest last, so that the topmost can be closed first. Entries
 * hold handles, and those whose window is gone are dropped before the stack is read.
 */
#include "platform/picture/WindowStack.h"

#include <algorithm>
#include <vector>

#include "platform/core/Handle.h"

namespace Engine {

namespace {

struct OpenWindow {
    Handle<Component> window;
    WindowStack::CloseFn close;
};

std::vector<OpenWindow>& Stack() {
    static std::vector<OpenWindow> stack;
    return stack;
}

void DropGone() {
    auto& stack = Stack();
    std::erase_if(stack, [](const OpenWindow& w) { return !w.window; });
}

} // namespace

void WindowStack::Opened(Component& window, CloseFn close) {
    // Removes an earlier entry for the same window, so opening it again moves it to the top
    // instead of listing it twice.
    Closed(window);
    Stack().push_back({Handle<Component>(&window), std::move(close)});
}

void WindowStack::Closed(const Component& window) {
    auto& stack = Stack();
    std::erase_if(stack, [&](const OpenWindow& w) { return !w.window || w.window.Get() == &window; });
}

bool WindowStack::CloseTopmost() {
    DropGone();
    auto& stack = Stack();
    if (stack.empty()) return false;
    // Moved out before the callback runs, since the callback may change the stack.
    OpenWindow top = std::move(stack.back());
    stack.pop_back();
    // The window may report itself closed from here; it is off the stack already.
    if (top.close) top.close();
    return true;
}

bool WindowStack::AnyOpen() { return Topmost() != nullptr; }

Component* WindowStack::Topmost() {
    DropGone();
    return Stack().empty() ? nullptr : Stack().back().window.Get();
}

std::size_t WindowStack::Count() {
    DropGone();
    return Stack().size();
}

} // namespace Engine
