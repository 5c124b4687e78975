// Two stores on one database stand for two server processes: each has its own
// connections, and only the database keeps them apart.
#include "EndpointSuite.h"

#include <barrier>
#include <thread>

using namespace Pups::Backend;
using nlohmann::json;

namespace BackendTest {
namespace {
// Runs `a` and `b` on two threads let go at the same moment.
void AtOnce(const std::function<void()>& a, const std::function<void()>& b) {
    std::barrier start(2);
    std::thread other([&] {
        start.arrive_and_wait();
        b();
    });
    start.arrive_and_wait();
    a();
    other.join();
}
} // namespace

TEST_P(EngineTest, SamePacketAtTwoServersAtOnceIsAppliedOnce) {
    const auto second = OpenAgain();
    constexpr int ROUNDS = 20;
    for (int round = 1; round <= ROUNDS; ++round) {
        const std::string packet = "S9\t" + std::to_string(round);
        const std::string body = Body({{"player_id", "p1"}, {"history", Result(1, 2, 0)}});
        Answer first, other;
        AtOnce([&] { first = store->Apply(Endpoint::ClientMe, packet, body); },
               [&] { other = second->Apply(Endpoint::ClientMe, packet, body); });
        EXPECT_NE(first.Repeated, other.Repeated) << "round " << round;
        EXPECT_EQ(first.Body, other.Body) << "round " << round;
    }
    const json player = store->Show(std::string("p1"))["players"][0];
    EXPECT_EQ(player["stats"]["total_games"], ROUNDS);
    EXPECT_EQ(player["stats"]["apple"], 2 * ROUNDS);
    EXPECT_EQ(player["history"].size(), static_cast<std::size_t>(ROUNDS));
}

TEST_P(EngineTest, TwoUnlocksAtOnceWithApplesForOneUnlockOnePuppy) {
    const auto second = OpenAgain();
    constexpr int ROUNDS = 20;
    for (int round = 1; round <= ROUNDS; ++round) {
        const std::string player = "p" + std::to_string(round);
        store->Apply(Endpoint::ClientMe, "", Body({{"player_id", player}, {"history", Result(1, 200, 0)}}));
        const auto unlock = [&](int puppy) {
            return Body({{"player_id", player}, {"starter", puppy}, {"paid_apples", 200}, {"unlock", 2}});
        };
        Answer first, other;
        AtOnce([&] { first = store->Apply(Endpoint::Unlock, player + "\ta", unlock(3)); },
               [&] { other = second->Apply(Endpoint::Unlock, player + "\tb", unlock(5)); });
        EXPECT_EQ(first.Status, 200);
        EXPECT_EQ(other.Status, 200);
        const json shown = store->Show(player)["players"][0];
        EXPECT_EQ(shown["stats"]["apple"], 0) << "round " << round;
        EXPECT_EQ(shown["puppies"].size(), 1u) << "round " << round << ": " << shown["puppies"].dump();
    }
}

TEST_P(EngineTest, ReadsADatabaseAnotherServerWrites) {
    const auto second = OpenAgain();
    store->Apply(Endpoint::Session, "S1\t1", Body({{"player_id", "p1"}, {"name", "Ada"}}));
    // The other server knows the packet, as the load balancer may send the repeat there.
    const Answer repeat = second->Apply(Endpoint::Session, "S1\t1", Body({{"player_id", "p1"}, {"name", "Ada"}}));
    EXPECT_TRUE(repeat.Repeated);
    EXPECT_EQ(second->Show(std::string("p1"))["players"][0]["name"], "Ada");
    EXPECT_EQ(second->CheckHealth().SchemaVersion, 2);
    EXPECT_EQ(second->CheckHealth().Engine, GetParam());
}
} // namespace BackendTest
