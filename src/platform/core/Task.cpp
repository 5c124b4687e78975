/*
 * Schedules the coroutines that components start. A task runs inside Step until it suspends,
 * leaving in its promise's WaitState what it waits for; two phases per frame, one general and one
 * for the end of the frame, collect the tasks that are due and step them. Finish destroys a task's
 * frame and resumes its waiters immediately, so a chain of nested tasks can unwind within one
 * phase. A running coroutine cannot be destroyed, so stopping one only sets a flag that Step acts
 * on once it suspends.
 */
#include <algorithm>

#include "platform/core/Internal.h"
#include "platform/core/Log.h"

namespace Engine {

namespace Detail {

Task TaskPromise::get_return_object() { return Task(std::coroutine_handle<TaskPromise>::from_promise(*this)); }

// The exception goes no further than the log. The coroutine then reaches its final suspend point,
// so Step finishes it like a normal end and its waiters resume.
void TaskPromise::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("A task ended with an exception: ") + e.what());
    } catch (...) { Log::Error("A task ended with an unknown exception"); }
}

int64_t CurrentFrame() { return CurrentState() ? CurrentState()->frame : 0; }
double CurrentGameTime() { return CurrentState() ? CurrentState()->gameTime : 0; }
double CurrentRealTime() { return CurrentState() ? CurrentState()->realTime : 0; }

Component* OwnerOf(const TaskPromise& p) {
    auto s = p.self.lock();
    return s ? s->owner.Get() : nullptr;
}

} // namespace Detail

bool Coroutine::IsDone() const { return !state || state->done; }

void Coroutine::await_suspend(std::coroutine_handle<Detail::TaskPromise> h) const {
    h.promise().wait = {Detail::WaitKind::Coroutine, Detail::CurrentFrame(), 0, {}, state};
}

// Returning false lets the parent carry on without suspending.
bool Task::Awaiter::await_suspend(std::coroutine_handle<promise_type> parent) {
    Component* owner = Detail::OwnerOf(parent.promise());
    // The child was not started here and is still held by the awaiter, whose destructor frees it.
    if (!owner) return false;
    started = owner->StartCoroutine(Task(child));
    // Task(child) has taken ownership; clearing the handle prevents a second destroy.
    child = {};
    // A child that ended during its first run finished before the parent recorded a wait, so
    // nothing would wake the parent until a later phase.
    if (started.IsDone()) return false;
    parent.promise().wait = {Detail::WaitKind::Coroutine, Detail::CurrentFrame(), 0, {}, started.State()};
    return true;
}

namespace Coroutines {

namespace {

void Finish(const std::shared_ptr<Detail::CoroutineState>& state) {
    if (state->done) return;
    // Set before the frame is destroyed, so a local's destructor that stops this task again finds
    // nothing to do.
    state->done = true;
    if (state->handle) {
        state->handle.destroy();
        state->handle = {};
    }
    // Whoever waits for this task goes on at once, in the same phase.
    RuntimeState* s = CurrentState();
    if (!s) return;
    // A copy, because stepping a waiter can start tasks and change the list.
    auto all = s->coroutines;
    for (auto& other : all) {
        if (other->done || other->stopRequested || other->running) continue;
        auto& w = other->handle.promise().wait;
        if (w.kind == Detail::WaitKind::Coroutine && w.other == state) {
            Component* owner = other->owner.Get();
            if (owner && owner->IsActiveAndEnabled()) Step(other);
        }
    }
}

// Frame and time waits need a later frame than the one they began in, so a wait of 0 seconds still
// lasts until the next frame. A 0.5 second wait begun at 2.0 is due at 2.5, with a small tolerance
// for rounding. EndOfFrame is refused here because ResumeWhere selects it itself.
bool Ready(const Detail::CoroutineState& c, const RuntimeState& s) {
    const auto& w = c.handle.promise().wait;
    switch (w.kind) {
    case Detail::WaitKind::None:
    case Detail::WaitKind::NextFrame: return w.frame < s.frame;
    case Detail::WaitKind::GameTime: return w.frame < s.frame && s.gameTime + 1e-6 >= w.until;
    case Detail::WaitKind::RealTime: return w.frame < s.frame && s.realTime + 1e-6 >= w.until;
    case Detail::WaitKind::Predicate: return w.ready && w.ready();
    case Detail::WaitKind::Coroutine: return !w.other || w.other->done;
    case Detail::WaitKind::EndOfFrame: return false;
    }
    return false;
}

// Finish only marks a task as done; its entry stays in the list until this runs at the end of a
// phase.
void Sweep(RuntimeState& s) {
    std::erase_if(s.coroutines, [](auto& c) { return c->done; });
}

void ResumeWhere(RuntimeState& s, bool endOfFrame) {
    // Due tasks are gathered before any is stepped, so a task that suspends again or is started
    // during the phase is not picked up by the same pass.
    std::vector<std::shared_ptr<Detail::CoroutineState>> due;
    for (auto& c : s.coroutines) {
        if (c->done || c->running) continue;
        Component* owner = c->owner.Get();
        if (!owner || !owner->IsActiveAndEnabled()) {
            Stop(*c);
            continue;
        }
        bool isEnd = c->handle.promise().wait.kind == Detail::WaitKind::EndOfFrame;
        if (endOfFrame ? isEnd : Ready(*c, s)) due.push_back(c);
    }
    // Checked again, since a task stepped earlier in this loop may have stopped or finished this
    // one.
    for (auto& c : due)
        if (!c->done && !c->stopRequested) Step(c);
    Sweep(s);
}

} // namespace

void Step(const std::shared_ptr<Detail::CoroutineState>& state) {
    if (state->done || state->running || !state->handle) return;
    // Keeps the state alive even if the task's own code drops the other references to it.
    auto keep = state;
    // Cleared so that an old condition cannot be mistaken for the one the next awaitable writes.
    state->handle.promise().wait = {};
    state->running = true;
    state->handle.resume();
    state->running = false;
    // Covers a stop requested while the task ran, which Stop had to leave to this point.
    if (state->stopRequested || state->handle.done()) {
        Finish(state);
        return;
    }
    auto& w = state->handle.promise().wait;
    // A foreign awaitable that left no wait behind resumes next frame.
    if (w.kind == Detail::WaitKind::None) w.frame = Detail::CurrentFrame();
}

void Stop(Detail::CoroutineState& state) {
    if (state.done) return;
    state.stopRequested = true;
    if (state.running) return; // it ends when it next suspends
    RuntimeState* s = CurrentState();
    if (!s) return;
    // Finish needs the shared pointer, so it is looked up by address. Unlike StopAllOf, this lets
    // a parent waiting on the task resume.
    for (auto& c : s->coroutines)
        if (c.get() == &state) {
            Finish(c);
            return;
        }
}

void StopAllOf(const Component& owner) {
    RuntimeState* s = CurrentState();
    if (!s) return;
    std::vector<std::shared_ptr<Detail::CoroutineState>> mine;
    for (auto& c : s->coroutines)
        if (!c->done && c->owner.Get() == &owner) mine.push_back(c);
    // Mark them all first so stopping a child does not resume its parent.
    for (auto& c : mine) c->stopRequested = true;
    // Tasks that are running now, such as one that disabled its own component, are finished by
    // Step when they suspend.
    for (auto& c : mine)
        if (!c->running) Finish(c);
}

void ResumeFramePhase(RuntimeState& s) { ResumeWhere(s, false); }
void ResumeEndOfFramePhase(RuntimeState& s) { ResumeWhere(s, true); }

} // namespace Coroutines

} // namespace Engine
