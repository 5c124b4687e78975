#pragma once

#include "Fixtures.h"
#include "ScriptedRandom.h"

#include "generation/BuildContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace GenerationTest {

namespace KS = KorvanSystem::KS;

/// Rooms drawn as text in one build context whose random source is scripted,
/// for the content passes.
struct ContentFixture : ::testing::Test {
    std::vector<std::unique_ptr<KS::Room>> rooms;
    KS::Builder::BuildContext context;
    std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();

    KS::Room& Add(std::string_view text) {
        rooms.push_back(RoomFromAscii(text));
        KS::Room& room = *rooms.back();
        room.Id = static_cast<int32_t>(rooms.size());
        context.Rooms.push_back(&room);
        return room;
    }
    void SetUp() override { context.Random = random; }
    /// A door leading to another room of the fixture.
    static KS::Door Linked(KS::Room& from, KS::Room& to) {
        KS::Door d;
        d.RoomA = &from;
        d.RoomB = &to;
        return d;
    }
    static void KeepOnly(KS::Builder::BuildContext& context, KS::Room& room, std::vector<std::pair<int, int>> keep) {
        for (KS::Tile& t : room.SequenceTiles()) {
            if (std::find(keep.begin(), keep.end(), std::make_pair(t.X, t.Y)) == keep.end()) {
                context.InvalidateTiles(t, "default");
            }
        }
    }
};

} // namespace GenerationTest
