#pragma once

#include "generation/Layers.h"

namespace KorvanSystem::KS::Builder {

/// Marks the start room's tile (2, 2) as the player's entry point.
class FirstRoomLayer final : public AbstractLayerBuilder {
public:
    Sequence<ActionPtr> Actions(BuildContext& context) override;
};

/// Puts the exit door (no RoomB) on a free side anchor of the final room:
/// the left wall when it has one, else the right wall, else nothing.
class LastRoomLayer final : public AbstractLayerBuilder {
public:
    Sequence<ActionPtr> Actions(BuildContext& context) override;
};

} // namespace KorvanSystem::KS::Builder
