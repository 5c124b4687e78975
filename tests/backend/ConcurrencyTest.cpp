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

namespace BackendTest {
// One server's clients all at once, as its writer batches them: the same
// packet from every one is still applied once, and all get its answer.
TEST_P(EngineTest, SamePacketFromManyClientsOfOneServerIsAppliedOnce) {
    constexpr int CLIENTS = 16, ROUNDS = 10;
    for (int round = 1; round <= ROUNDS; ++round) {
        const std::string packet = "S8\t" + std::to_string(round);
        const std::string body = Body({{"player_id", "p1"}, {"history", Result(1, 3, 0)}});
        std::barrier start(CLIENTS);
        std::vector<Answer> answers(CLIENTS);
        std::vector<std::thread> clients;
        for (int c = 0; c < CLIENTS; ++c)
            clients.emplace_back([&, c] {
                start.arrive_and_wait();
                answers[static_cast<std::size_t>(c)] = store->Apply(Endpoint::ClientMe, packet, body);
            });
        for (auto& client : clients) client.join();
        EXPECT_EQ(std::count_if(answers.begin(), answers.end(), [](const Answer& a) { return !a.Repeated; }), 1)
            << "round " << round;
        for (const Answer& answer : answers) EXPECT_EQ(answer.Body, answers[0].Body) << "round " << round;
    }
    const json player = store->Show(std::string("p1"))["players"][0];
    EXPECT_EQ(player["stats"]["total_games"], ROUNDS);
    EXPECT_EQ(player["stats"]["apple"], 3 * ROUNDS);
}

// A packet id the database cannot hold as text would fail on one engine and
// not the other, and a failure makes the client send it for ever: it goes
// to the dead letters on both, with nothing of its body applied.
TEST_P(EngineTest, PacketIdThatIsNotUtf8TextGoesToDeadLetters) {
    const struct {
        const char* name;
        std::string packet;
        bool dead;
    } cases[] = {
        {"a lone continuation byte", "S1\t\x80", true},
        {"a Latin-1 byte", "S1\tcaf\xe9", true},
        {"a cut-off sequence", "S1\t\xe2\x82", true},
        {"an overlong slash", "S1\t\xc0\xaf", true},
        {"a surrogate", "S1\t\xed\xa0\x80", true},
        {"past the last code point", "S1\t\xf4\x90\x80\x80", true},
        {"accents and an emoji", "S1\tcaf\xc3\xa9 \xf0\x9f\x90\xb6", false},
    };
    int dead = 0;
    for (const auto& c : cases) {
        const std::string player = std::string("player ") + c.name;
        const std::string body = Body({{"player_id", player}, {"history", Result(1, 5, 0)}});
        const Answer first = store->Apply(Endpoint::ClientMe, c.packet, body);
        const Answer again = store->Apply(Endpoint::ClientMe, c.packet, body);
        EXPECT_EQ(first.Status, 200) << c.name;
        EXPECT_EQ(first.DeadLetter, c.dead) << c.name;
        EXPECT_EQ(again.Repeated, !c.dead) << c.name;
        const json shown = store->Show(player)["players"];
        if (c.dead) {
            dead += 2;
            EXPECT_TRUE(shown.empty()) << c.name;
            EXPECT_EQ(first.Body, R"({"dead_letter":true,"reason":"\"PacketId\" is not UTF-8 text"})") << c.name;
        } else {
            ASSERT_EQ(shown.size(), 1u) << c.name;
            EXPECT_EQ(shown[0]["stats"]["total_games"], 1) << c.name;
        }
    }
    EXPECT_EQ(store->Show(std::nullopt)["dead_letters"], dead);
}
} // namespace BackendTest
