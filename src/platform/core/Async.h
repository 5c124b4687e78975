#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/Task.h"

namespace Engine {

/// Work handed to the main thread from any thread; the frame loop drains it
/// once per frame (after Update), in the order it was posted.
class MainThread {
public:
    static void Post(std::function<void()> fn);
    /// Runs everything posted so far; the frame loop calls it. Returns how many ran.
    static int Drain();
    static bool IsMainThread();
    /// The thread that calls this becomes the main thread (Runtime does).
    static void MarkCurrentAsMain();
    /// Drops everything posted and not yet run (a runtime going away does).
    static void DiscardPending();
};

/// Runs fn on one of the engine's worker threads.
void RunOnWorker(std::function<void()> fn);

namespace Detail {

template <class T> using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T> struct AsyncState : std::enable_shared_from_this<AsyncState<T>> {
    std::mutex mutex;
    bool completed = false; // set on the completing thread
    bool delivered = false; // set on the main thread, before continuations run
    std::optional<Stored<T>> value;
    std::string error;
    std::vector<std::function<void(const AsyncState&)>> continuations;

    void Complete(std::optional<Stored<T>> v, std::string err) {
        {
            std::lock_guard lock(mutex);
            if (completed) return;
            completed = true;
            value = std::move(v);
            error = std::move(err);
        }
        auto self = this->shared_from_this();
        MainThread::Post([self] { self->Deliver(); });
    }
    void Deliver() {
        std::vector<std::function<void(const AsyncState&)>> run;
        {
            std::lock_guard lock(mutex);
            delivered = true;
            run.swap(continuations);
        }
        for (auto& fn : run) fn(*this);
    }
    void AddContinuation(std::function<void(const AsyncState&)> fn) {
        bool now = false;
        {
            std::lock_guard lock(mutex);
            if (delivered)
                now = true;
            else
                continuations.push_back(std::move(fn));
        }
        if (now) {
            auto self = this->shared_from_this();
            MainThread::Post([self, fn] { fn(*self); });
        }
    }
    bool Delivered() {
        std::lock_guard lock(mutex);
        return delivered;
    }
};

void LogAsyncFailure(const std::string& error);

} // namespace Detail

/// The result of asynchronous work (a network request...). Completed from any
/// thread; continuations always run on the main thread, from the frame loop's
/// dispatcher. A task can co_await it and gets the value (a default value
/// when the work failed; check Failed()).
template <class T> class Async {
public:
    using State = Detail::AsyncState<T>;

    Async() : state(std::make_shared<State>()) {}

    /// Completes with a value; later completions are ignored. Any thread.
    template <class U = T>
    requires(!std::is_void_v<U>) void SetResult(U value) const {
        state->Complete(Detail::Stored<T>(std::move(value)), {});
    }
    void SetResult() const requires std::is_void_v<T> { state->Complete(std::monostate{}, {}); }
    void SetFailed(std::string error) const { state->Complete(std::nullopt, std::move(error)); }

    /// The main thread has seen the completion (continuations have run or are running).
    bool IsDone() const { return state->Delivered(); }
    bool Failed() const {
        std::lock_guard lock(state->mutex);
        return state->completed && !state->value;
    }
    std::string Error() const {
        std::lock_guard lock(state->mutex);
        return state->error;
    }
    /// The value once done (a default one when failed or not done).
    Detail::Stored<T> Result() const {
        std::lock_guard lock(state->mutex);
        return state->value ? *state->value : Detail::Stored<T>{};
    }

    /// Runs on the main thread with the value when the work succeeds.
    template <class F> const Async& Then(F fn) const {
        state->AddContinuation([fn](const State& s) mutable {
            if (!s.value) return;
            if constexpr (std::is_void_v<T>)
                fn();
            else
                fn(*s.value);
        });
        return *this;
    }
    /// Runs on the main thread with the error text when the work fails.
    const Async& Catch(std::function<void(const std::string&)> fn) const {
        state->AddContinuation([fn](const State& s) {
            if (!s.value) fn(s.error);
        });
        return *this;
    }
    /// Runs on the main thread when the work ends either way.
    const Async& Finally(std::function<void()> fn) const {
        state->AddContinuation([fn](const State&) { fn(); });
        return *this;
    }

    bool await_ready() const { return IsDone(); }
    void await_suspend(std::coroutine_handle<Detail::TaskPromise> h) const {
        auto s = state;
        h.promise().wait = {Detail::WaitKind::Predicate, Detail::CurrentFrame(), 0, [s] { return s->Delivered(); }, {}};
    }
    Detail::Stored<T> await_resume() const { return Result(); }

private:
    std::shared_ptr<State> state;
};

/// Runs work on a worker thread; its result (or the message of what it threw)
/// completes the returned Async.
template <class F> auto RunAsync(F work) -> Async<std::invoke_result_t<F>> {
    using T = std::invoke_result_t<F>;
    Async<T> result;
    RunOnWorker([result, work]() mutable {
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                result.SetResult();
            } else {
                result.SetResult(work());
            }
        } catch (const std::exception& e) {
            Detail::LogAsyncFailure(e.what());
            result.SetFailed(e.what());
        } catch (...) {
            Detail::LogAsyncFailure("unknown error");
            result.SetFailed("unknown error");
        }
    });
    return result;
}

} // namespace Engine
