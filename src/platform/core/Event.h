#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/core/Handle.h"

namespace Engine {

/// A list of listeners that content sets up and code raises. Listeners added
/// or removed while the event is being raised take effect from the next Invoke.
template <class... Args> class Event {
public:
    using Listener = std::function<void(Args...)>;
    using ListenerId = int;

    ListenerId AddListener(Listener listener) {
        entries.push_back({++lastId, std::move(listener), {}});
        return lastId;
    }
    /// A listener that belongs to a scene object or component: skipped, and
    /// dropped, once its owner is destroyed.
    template <class Owner> ListenerId AddListener(Owner* owner, Listener listener) {
        Handle<Owner> h(owner);
        entries.push_back({++lastId, std::move(listener), [h] { return static_cast<bool>(h); }});
        return lastId;
    }
    void RemoveListener(ListenerId id) {
        std::erase_if(entries, [id](const Entry& e) { return e.id == id; });
    }
    void RemoveAllListeners() { entries.clear(); }
    bool HasListeners() const { return !entries.empty(); }
    size_t ListenerCount() const { return entries.size(); }

    void Invoke(Args... args) {
        auto snapshot = entries;
        bool pruned = false;
        for (auto& e : snapshot) {
            if (e.alive && !e.alive()) {
                pruned = true;
                continue;
            }
            // A listener removed by an earlier one in this round does not run.
            bool stillThere = false;
            for (auto& cur : entries) stillThere |= cur.id == e.id;
            if (stillThere) e.call(args...);
        }
        if (pruned) std::erase_if(entries, [](const Entry& e) { return e.alive && !e.alive(); });
    }

private:
    struct Entry {
        ListenerId id;
        Listener call;
        std::function<bool()> alive;
    };
    std::vector<Entry> entries;
    ListenerId lastId = 0;
};

} // namespace Engine
