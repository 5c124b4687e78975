#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Engine {

/// Names of the 32 layers (0 is "Default"). Process-wide, set by content at start.
class Layers {
public:
    static constexpr int COUNT = 32;
    static void SetName(int layer, std::string name);
    /// "" for an unnamed or out-of-range layer.
    static std::string Name(int layer);
    /// -1 when no layer has this name.
    static int NameToLayer(std::string_view name);
    /// Bit mask of the named layers; unknown names are ignored.
    static uint32_t GetMask(std::initializer_list<std::string_view> names);
};

} // namespace Engine
