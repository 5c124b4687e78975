/*
 * Connects a component to its object and to the running engine. Object queries and messages are
 * forwarded to the owner, while delayed calls and coroutines become records in the shared runtime
 * state that point back to the component through a handle. Scheduling obtains that state with
 * RequireState; cancelling and asking use CurrentState and do nothing, or answer false, when there
 * is none. Exceptions caught by CallHook end up in HookThrew, which logs them and has Lifecycle
 * disable the component.
 */
#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/core/Internal.h"
#include "platform/core/Log.h"

namespace Engine {

Transform& Component::GetTransform() const { return owner->transform; }
Scene& Component::GetScene() const { return owner->GetScene(); }
const std::string& Component::Name() const { return owner->Name(); }
bool Component::CompareTag(std::string_view t) const { return owner->CompareTag(t); }

// Also true when an ancestor of the object is being destroyed, because the owner's check walks up
// its parents.
bool Component::IsDestroying() const { return destroying || destroyed || owner->IsDestroying(); }

void Component::SetEnabled(bool value) {
    if (enabled == value) return;
    enabled = value;
    Lifecycle::Refresh(*this);
}

void Component::SendMessage(std::string_view name, const MessageArg& arg, SendMessageOptions options) const {
    owner->SendMessage(name, arg, options);
}
void Component::SendMessageUpwards(std::string_view name, const MessageArg& arg, SendMessageOptions options) const {
    owner->SendMessageUpwards(name, arg, options);
}
void Component::BroadcastMessage(std::string_view name, const MessageArg& arg, SendMessageOptions options) const {
    owner->BroadcastMessage(name, arg, options);
}

namespace {

void Schedule(Component& c, const MessageTable* table, std::string_view method, float delay, float rate,
              bool repeating) {
    // The name is checked when the call is scheduled, so an unknown one is logged here and leaves
    // no record.
    if (!table || !table->Find(method)) {
        Log::Error("Invoke: " + c.Name() + " has no method " + std::string(method));
        return;
    }
    RuntimeState& s = RequireState("Invoke");
    // The due time is absolute game time: at 10 s a delay of 1.5 gives 11.5, and a delay of -2 is
    // raised to 0 and gives 10. The increasing order number tells apart records with the same due
    // time.
    s.invocations.push_back({Handle<Component>(&c), std::string(method), s.gameTime + std::max(0.0f, delay), rate,
                             repeating, s.nextInvocationOrder++});
}

} // namespace

void Component::Invoke(std::string_view method, float delay) { Schedule(*this, table, method, delay, 0, false); }

void Component::InvokeRepeating(std::string_view method, float delay, float rate) {
    Schedule(*this, table, method, delay, rate, true);
}

// Sets a flag and erases nothing, so the list keeps its size and its iterators stay valid;
// IsInvoking skips flagged records.
void Component::CancelInvoke() {
    if (RuntimeState* s = CurrentState())
        for (auto& inv : s->invocations)
            if (inv.target.Get() == this) inv.cancelled = true;
}

void Component::CancelInvoke(std::string_view method) {
    if (RuntimeState* s = CurrentState())
        for (auto& inv : s->invocations)
            if (inv.target.Get() == this && inv.method == method) inv.cancelled = true;
}

bool Component::IsInvoking() const {
    if (RuntimeState* s = CurrentState())
        for (auto& inv : s->invocations)
            if (inv.target.Get() == this && !inv.cancelled) return true;
    return false;
}

bool Component::IsInvoking(std::string_view method) const {
    if (RuntimeState* s = CurrentState())
        for (auto& inv : s->invocations)
            if (inv.target.Get() == this && !inv.cancelled && inv.method == method) return true;
    return false;
}

Coroutine Component::StartCoroutine(Task task) {
    // While Awake runs the component is not live yet, so the second half of the test lets it
    // through if it is awoken, enabled and on an active object.
    if (!live && !(awoken && enabled && !destroyed && owner->ActiveInHierarchy())) {
        Log::Error("StartCoroutine: " + Name() + " is not active and enabled; the task does not run");
        return {};
    }
    RuntimeState& s = RequireState("StartCoroutine");
    auto state = std::make_shared<Detail::CoroutineState>();
    state->handle = task.Release();
    // A task without a coroutine gives an empty result and registers nothing.
    if (!state->handle) return {};
    state->owner = Handle<Component>(this);
    state->handle.promise().self = state;
    s.coroutines.push_back(state);
    // Stepping comes last, so the body already has its owner and its list entry when its first
    // part runs.
    Coroutines::Step(state);
    return Coroutine(state);
}

void Component::StopCoroutine(const Coroutine& coroutine) {
    // An empty coroutine, or one started by another component, is ignored.
    if (coroutine.State() && coroutine.State()->owner.Get() == this) Coroutines::Stop(*coroutine.State());
}

void Component::StopAllCoroutines() { Coroutines::StopAllOf(*this); }

namespace Detail {

void HookThrew(Component& component, std::string_view hook, std::exception_ptr error) {
    std::string what = "an exception that is not a std::exception";
    try {
        // Rethrowing gives access to the exception's type; anything not derived from
        // std::exception keeps the default text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) { what = e.what(); } catch (...) {
    }
    Log::Error(std::string(hook) + " of " + TypeName(component) + " on " + component.Name() + " threw (" + what +
               "); the component is disabled");
    Lifecycle::DisableAfterThrow(component);
}

void ReportArgMismatch(std::string_view message, const Component* receiver) {
    Log::Error("Message " + std::string(message) + " to " + (receiver ? receiver->Name() : std::string("?")) +
               ": the argument has the wrong type");
}

} // namespace Detail

std::string TypeName(const Component& component) {
    // Component is polymorphic, so typeid yields the derived class of the object and not Component
    // itself.
    const char* mangled = typeid(component).name();
    int status = 0;
    // The demangler returns memory from malloc, hence std::free as the deleter. On failure the
    // mangled name is returned.
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                      &std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(mangled);
}

} // namespace Engine
