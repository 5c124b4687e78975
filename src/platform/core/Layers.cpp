/*
 * Keeps one process-wide table of layer names and turns names into indices and bit masks. Lookup
 * scans from index 0 upwards, so when two layers share a name the lower one wins.
 */
#include "platform/core/Layers.h"

#include <array>
#include <utility>

#include "platform/core/Log.h"

namespace Engine {

namespace {
std::array<std::string, Layers::COUNT>& LayerNames() {
    static std::array<std::string, Layers::COUNT> names = [] {
        std::array<std::string, Layers::COUNT> n;
        n[0] = "Default";
        return n;
    }();
    return names;
}
} // namespace

void Layers::SetName(int layer, std::string n) {
    if (layer < 0 || layer >= COUNT) {
        Log::Error("Layers: no layer " + std::to_string(layer));
        return;
    }
    LayerNames()[layer] = std::move(n);
}

std::string Layers::Name(int layer) {
    if (layer < 0 || layer >= COUNT) return "";
    return LayerNames()[layer];
}

int Layers::NameToLayer(std::string_view n) {
    // Unnamed layers hold empty strings, so without this check an empty name would match the first
    // of them.
    if (n.empty()) return -1;
    auto& names = LayerNames();
    for (int i = 0; i < COUNT; ++i)
        if (names[i] == n) return i;
    return -1;
}

uint32_t Layers::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (auto n : names) {
        int l = NameToLayer(n);
        // A name found at layer 3 adds 1u << 3, which is 8.
        if (l >= 0) mask |= 1u << l;
    }
    return mask;
}

} // namespace Engine
