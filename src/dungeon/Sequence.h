#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <iterator>
#include <memory>
#include <ranges>
#include <type_traits>
#include <utility>

namespace KorvanSystem::KS {

/// A lazy, single-pass sequence produced by a coroutine. The body runs only as
/// far as the consumer has advanced, so a room iterator sees every change made
/// to the grid before it reaches a cell. Sequence<Tile&> yields references,
/// Sequence<std::int32_t> yields values. Move-only; begin() may be called once.
template <class T> class Sequence : public std::ranges::view_base {
    using Stored = std::remove_reference_t<T>;

public:
    using value_type = std::remove_cvref_t<T>;
    using reference = std::conditional_t<std::is_reference_v<T>, T, const value_type&>;

    struct promise_type {
        // Points at the yielded object; a yielded temporary lives in the
        // coroutine frame until the coroutine is resumed again.
        Stored* current = nullptr;
        std::exception_ptr error;

        Sequence get_return_object() noexcept {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        std::suspend_always final_suspend() const noexcept { return {}; }
        std::suspend_always yield_value(Stored& value) noexcept {
            current = std::addressof(value);
            return {};
        }
        std::suspend_always yield_value(Stored&& value) noexcept requires(!std::is_reference_v<T>) {
            current = std::addressof(value);
            return {};
        }
        void return_void() const noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
        template <class U> void await_transform(U&&) = delete; // a sequence body only yields
    };

    class iterator {
    public:
        using value_type = Sequence::value_type;
        using difference_type = std::ptrdiff_t;
        using iterator_concept = std::input_iterator_tag;

        iterator() = default;
        reference operator*() const { return static_cast<reference>(*handle.promise().current); }
        Stored* operator->() const { return handle.promise().current; }
        iterator& operator++() {
            Advance(handle);
            return *this;
        }
        void operator++(int) { ++*this; }
        friend bool operator==(const iterator& it, std::default_sentinel_t) noexcept {
            return !it.handle || it.handle.done();
        }

    private:
        friend class Sequence;
        explicit iterator(std::coroutine_handle<promise_type> h) : handle(h) {}
        std::coroutine_handle<promise_type> handle;
    };

    Sequence(Sequence&& other) noexcept
        : handle(std::exchange(other.handle, {})), started(std::exchange(other.started, false)) {}
    Sequence& operator=(Sequence&& other) noexcept {
        if (this != &other) {
            Destroy();
            handle = std::exchange(other.handle, {});
            started = std::exchange(other.started, false);
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { Destroy(); }

    iterator begin() {
        if (handle && !started) {
            started = true;
            Advance(handle);
        }
        return iterator(handle);
    }
    std::default_sentinel_t end() const noexcept { return {}; }

private:
    explicit Sequence(std::coroutine_handle<promise_type> h) noexcept : handle(h) {}

    static void Advance(std::coroutine_handle<promise_type> h) {
        h.resume();
        if (h.promise().error) std::rethrow_exception(std::exchange(h.promise().error, {}));
    }
    void Destroy() noexcept {
        if (handle) handle.destroy();
        handle = {};
    }

    std::coroutine_handle<promise_type> handle;
    bool started = false;
};

} // namespace KorvanSystem::KS
