/*
 * Gives each live Trackable a numbered slot and a generation, so a stored pair can be checked
 * without touching the object. Construction takes a slot, destruction clears it and bumps its
 * generation, and Resolve answers only while the pair still matches.
 */
#include "platform/core/Handle.h"

#include <vector>

namespace Engine {

namespace {

struct Slot {
    Trackable* target = nullptr;
    uint32_t generation = 1;
};

struct SlotTable {
    // Slot 0 is never handed out, so an all-zero handle is "none".
    std::vector<Slot> slots{Slot{}};
    std::vector<uint32_t> freeList;
};

SlotTable& Table() {
    static SlotTable table;
    return table;
}

} // namespace

Trackable::Trackable() {
    auto& t = Table();
    if (!t.freeList.empty()) {
        slotIndex = t.freeList.back();
        t.freeList.pop_back();
    } else {
        slotIndex = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
    }
    Slot& s = t.slots[slotIndex];
    s.target = this;
    slotGeneration = s.generation;
}

Trackable::~Trackable() {
    auto& t = Table();
    Slot& s = t.slots[slotIndex];
    s.target = nullptr;
    // Wrapping past 4294967295 goes to 1, so no slot ever carries generation 0.
    if (++s.generation == 0) s.generation = 1;
    t.freeList.push_back(slotIndex);
}

Trackable* Trackable::Resolve(uint32_t index, uint32_t generation) {
    auto& t = Table();
    if (index == 0 || index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[index];
    return s.generation == generation ? s.target : nullptr;
}

} // namespace Engine
