#pragma once

#include <any>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Handle.h"

namespace Engine {

class Component;

/// The one argument a named message carries (empty for none). Build it with
/// Detail::Box (SendMessage does) so object and component pointers convert.
using MessageArg = std::any;

enum class SendMessageOptions { DontRequireReceiver, RequireReceiver };

namespace Detail {

template <class P>
constexpr bool IsTrackablePointer =
    std::is_pointer_v<P>&& std::is_base_of_v<Trackable, std::remove_cv_t<std::remove_pointer_t<P>>>;

/// How a value travels in a message: pointers to scene objects and components
/// travel as Trackable*, so a handler may take any base or derived pointer.
template <class T> MessageArg Box(T&& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (IsTrackablePointer<V>) {
        return MessageArg(static_cast<Trackable*>(const_cast<std::remove_cv_t<std::remove_pointer_t<V>>*>(value)));
    } else {
        return MessageArg(std::forward<T>(value));
    }
}

/// Reads a message argument as A. Numbers convert between int, float and
/// double so a sender's literal type does not matter; pointers to scene
/// objects and components convert along their class tree; anything else must
/// be the exact type. Returns false on a mismatch.
template <class A> bool ReadArg(const MessageArg& arg, A& out) {
    if constexpr (std::is_arithmetic_v<A>) {
        if (auto* p = std::any_cast<A>(&arg)) {
            out = *p;
            return true;
        }
        if (auto* p = std::any_cast<int>(&arg)) {
            out = static_cast<A>(*p);
            return true;
        }
        if (auto* p = std::any_cast<float>(&arg)) {
            out = static_cast<A>(*p);
            return true;
        }
        if (auto* p = std::any_cast<double>(&arg)) {
            out = static_cast<A>(*p);
            return true;
        }
        if (auto* p = std::any_cast<bool>(&arg)) {
            out = static_cast<A>(*p);
            return true;
        }
        return false;
    } else if constexpr (std::is_pointer_v<A>) {
        if (!arg.has_value()) {
            out = nullptr;
            return true;
        }
        if (std::any_cast<std::nullptr_t>(&arg)) {
            out = nullptr;
            return true;
        }
        if constexpr (IsTrackablePointer<A>) {
            if (auto* p = std::any_cast<Trackable*>(&arg)) {
                if (!*p) {
                    out = nullptr;
                    return true;
                }
                out = dynamic_cast<A>(*p);
                return out != nullptr;
            }
        }
        if (auto* p = std::any_cast<A>(&arg)) {
            out = *p;
            return true;
        }
        if (auto* p = std::any_cast<std::remove_const_t<std::remove_pointer_t<A>>*>(&arg)) {
            out = *p;
            return true;
        }
        return false;
    } else {
        if (auto* p = std::any_cast<A>(&arg)) {
            out = *p;
            return true;
        }
        return false;
    }
}

/// For handlers taking a class by reference: the stored value itself, or
/// what a stored pointer points at. Null on a mismatch.
template <class V> V* ArgRef(const MessageArg& arg) {
    if (auto* p = std::any_cast<V>(&arg)) return const_cast<V*>(p);
    if (auto* p = std::any_cast<V*>(&arg)) return *p;
    if (auto* p = std::any_cast<const V*>(&arg)) return const_cast<V*>(*p);
    if constexpr (std::is_base_of_v<Trackable, V>) {
        if (auto* p = std::any_cast<Trackable*>(&arg)) return dynamic_cast<V*>(*p);
    }
    return nullptr;
}

void ReportArgMismatch(std::string_view message, const Component* receiver);

} // namespace Detail

/// The named handlers of one component class: what SendMessage and Invoke can
/// call on it. Declare it once, next to the class:
///
///     static const Engine::MessageTable& Messages() {
///         static const auto table = Engine::MessageTable::Of<Spawner>({
///             {"OnRoomEnable", &Spawner::OnRoomEnable},
///             {"Reset", &Spawner::Reset},
///         });
///         return table;
///     }
///
/// A handler takes no argument, a const MessageArg&, or one value of a type
/// the message carries. A derived class lists its base's table with
/// Of<Derived>(Base::Messages(), {...}); its own entries win on a name clash.
class MessageTable {
public:
    using Invoker = std::function<void(Component&, const MessageArg&)>;

    struct Entry {
        std::string name;
        Invoker call;

        template <class C> Entry(std::string n, void (C::*m)()) : name(std::move(n)) {
            call = [m](Component& c, const MessageArg&) { (static_cast<C&>(c).*m)(); };
        }
        template <class C> Entry(std::string n, void (C::*m)(const MessageArg&)) : name(std::move(n)) {
            call = [m](Component& c, const MessageArg& a) { (static_cast<C&>(c).*m)(a); };
        }
        template <class C, class A>
        requires(!std::is_same_v<std::remove_cvref_t<A>, MessageArg>) Entry(std::string n, void (C::*m)(A))
            : name(std::move(n)) {
            using V = std::remove_cvref_t<A>;
            std::string key = name;
            call = [m, key](Component& c, const MessageArg& a) {
                if constexpr (std::is_arithmetic_v<V> || std::is_pointer_v<V>) {
                    V value{};
                    if (!Detail::ReadArg(a, value)) {
                        Detail::ReportArgMismatch(key, &c);
                        return;
                    }
                    (static_cast<C&>(c).*m)(value);
                } else {
                    V* value = Detail::ArgRef<V>(a);
                    if (!value) {
                        Detail::ReportArgMismatch(key, &c);
                        return;
                    }
                    (static_cast<C&>(c).*m)(*value);
                }
            };
        }
    };

    MessageTable() = default;

    template <class C> static MessageTable Of(std::initializer_list<Entry> entries) {
        MessageTable t;
        for (auto& e : entries) t.entries.push_back(e);
        return t;
    }
    template <class C> static MessageTable Of(const MessageTable& base, std::initializer_list<Entry> entries) {
        MessageTable t = Of<C>(entries);
        for (auto& e : base.entries)
            if (!t.Find(e.name)) t.entries.push_back(e);
        return t;
    }

    const Invoker* Find(std::string_view name) const {
        for (auto& e : entries)
            if (e.name == name) return &e.call;
        return nullptr;
    }
    const std::vector<Entry>& Entries() const { return entries; }

private:
    std::vector<Entry> entries;
};

} // namespace Engine
