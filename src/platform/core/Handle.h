#pragma once

#include <cstdint>
#include <type_traits>

namespace Engine {

/// Base of everything a Handle can point at (scene objects and components).
/// Registers a slot on construction and retires it on destruction, so every
/// handle to it reads as empty afterwards. Main thread only.
class Trackable {
public:
    Trackable();
    virtual ~Trackable();
    Trackable(const Trackable&) = delete;
    Trackable& operator=(const Trackable&) = delete;

    uint32_t HandleIndex() const { return slotIndex; }
    uint32_t HandleGeneration() const { return slotGeneration; }

    /// The live target of a slot, or null when that generation is gone.
    static Trackable* Resolve(uint32_t index, uint32_t generation);

private:
    uint32_t slotIndex;
    uint32_t slotGeneration;
};

/// A generational weak reference: empty once its target is destroyed (at the
/// end of the frame in which Destroy was called). A default handle (all zero)
/// is "none". Keep these across frames instead of raw pointers.
template <class T> class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) {
        if (target) {
            index = target->HandleIndex();
            generation = target->HandleGeneration();
        }
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Handle(const Handle<U>& other) : Handle(static_cast<T*>(other.Get())) {
        if (!other.Get()) {
            index = other.Index();
            generation = other.Generation();
        }
    }

    /// The target, or null when it is gone or the handle is none.
    T* Get() const {
        if (index == 0) return nullptr;
        return static_cast<T*>(Resolve(index, generation));
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsNone() const { return index == 0; }
    void Reset() { index = generation = 0; }

    uint32_t Index() const { return index; }
    uint32_t Generation() const { return generation; }

    template <class U> bool operator==(const Handle<U>& o) const {
        return index == o.Index() && generation == o.Generation();
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
    static Trackable* Resolve(uint32_t i, uint32_t g) { return Trackable::Resolve(i, g); }

    uint32_t index = 0;
    uint32_t generation = 0;
};

/// Downcast of a handle; none when the target is not a T (or is gone).
template <class T, class U> Handle<T> HandleCast(const Handle<U>& h) { return Handle<T>(dynamic_cast<T*>(h.Get())); }

} // namespace Engine
