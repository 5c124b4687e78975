#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

namespace Engine {

class Component;
class Task;

namespace Detail {

enum class WaitKind { None, NextFrame, EndOfFrame, GameTime, RealTime, Predicate, Coroutine };

struct CoroutineState;

/// What a suspended task waits for; written by the awaitables below.
struct WaitState {
    WaitKind kind = WaitKind::None;
    int64_t frame = 0;           // frame in which the wait began
    double until = 0;            // game or real time to resume at
    std::function<bool()> ready; // for predicates
    std::shared_ptr<CoroutineState> other;
};

struct TaskPromise;

} // namespace Detail

/// A started task: wait for it (co_await), ask whether it ended, or stop it
/// through its component's StopCoroutine. Empty when the task never started.
class Coroutine {
public:
    Coroutine() = default;
    explicit Coroutine(std::shared_ptr<Detail::CoroutineState> s) : state(std::move(s)) {}

    /// True once the task ran to its end or was stopped; true for an empty one.
    bool IsDone() const;
    bool IsValid() const { return state != nullptr; }
    const std::shared_ptr<Detail::CoroutineState>& State() const { return state; }

    bool await_ready() const { return IsDone(); }
    void await_suspend(std::coroutine_handle<Detail::TaskPromise> h) const;
    void await_resume() const {}

private:
    std::shared_ptr<Detail::CoroutineState> state;
};

namespace Detail {

struct TaskPromise {
    WaitState wait;
    std::weak_ptr<CoroutineState> self;

    Task get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
};

int64_t CurrentFrame();
double CurrentGameTime();
double CurrentRealTime();
/// The component that runs the task whose promise this is.
Component* OwnerOf(const TaskPromise& p);

} // namespace Detail

/// A step-wise task: a C++20 coroutine returning Engine::Task and started with
/// Component::StartCoroutine. It runs at once up to its first co_await, then
/// the frame loop resumes it when what it waits for has happened. It stops
/// (its frame is destroyed, locals included) when its component is disabled,
/// deactivated or destroyed. Awaiting a Task inside a task runs it as a child
/// on the same component and resumes when it ends.
class Task {
public:
    using promise_type = Detail::TaskPromise;

    Task() = default;
    explicit Task(std::coroutine_handle<promise_type> h) : handle(h) {}
    Task(Task&& o) noexcept : handle(o.handle) { o.handle = {}; }
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (handle) handle.destroy();
            handle = o.handle;
            o.handle = {};
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (handle) handle.destroy();
    }

    /// Hands the coroutine over to the scheduler.
    std::coroutine_handle<promise_type> Release() {
        auto h = handle;
        handle = {};
        return h;
    }

    /// co_await on a task: starts it as a child on the awaiting task's component.
    struct Awaiter {
        std::coroutine_handle<promise_type> child;
        Coroutine started;
        bool await_ready() const { return false; }
        bool await_suspend(std::coroutine_handle<promise_type> parent);
        void await_resume() const {}
        ~Awaiter() {
            if (child) child.destroy();
        }
    };
    Awaiter operator co_await() && { return Awaiter{Release(), {}}; }

private:
    std::coroutine_handle<promise_type> handle;
};

/// Resume on the next frame (in the task phase after Update).
struct NextFrame {
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<Detail::TaskPromise> h) const {
        h.promise().wait = {Detail::WaitKind::NextFrame, Detail::CurrentFrame(), 0, {}, {}};
    }
    void await_resume() const {}
};

/// Resume at the end of this frame, after LateUpdate.
struct EndOfFrame {
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<Detail::TaskPromise> h) const {
        h.promise().wait = {Detail::WaitKind::EndOfFrame, Detail::CurrentFrame(), 0, {}, {}};
    }
    void await_resume() const {}
};

/// Game seconds: scaled by the time scale, so a scale of 0 holds the task.
/// Always at least until the next frame.
struct WaitForSeconds {
    float seconds;
    explicit WaitForSeconds(float s) : seconds(s) {}
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<Detail::TaskPromise> h) const {
        h.promise().wait = {
            Detail::WaitKind::GameTime, Detail::CurrentFrame(), Detail::CurrentGameTime() + seconds, {}, {}};
    }
    void await_resume() const {}
};

/// Real seconds, unaffected by the time scale.
struct WaitForSecondsRealtime {
    float seconds;
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<Detail::TaskPromise> h) const {
        h.promise().wait = {
            Detail::WaitKind::RealTime, Detail::CurrentFrame(), Detail::CurrentRealTime() + seconds, {}, {}};
    }
    void await_resume() const {}
};

/// Checked once per frame in the task phase; does not suspend at all when the
/// condition already holds.
struct WaitUntil {
    std::function<bool()> condition;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const { return condition(); }
    void await_suspend(std::coroutine_handle<Detail::TaskPromise> h) const {
        h.promise().wait = {Detail::WaitKind::Predicate, Detail::CurrentFrame(), 0, condition, {}};
    }
    void await_resume() const {}
};

struct WaitWhile {
    std::function<bool()> condition;
    explicit WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const { return !condition(); }
    void await_suspend(std::coroutine_handle<Detail::TaskPromise> h) const {
        auto c = condition;
        h.promise().wait = {Detail::WaitKind::Predicate, Detail::CurrentFrame(), 0, [c] { return !c(); }, {}};
    }
    void await_resume() const {}
};

} // namespace Engine
