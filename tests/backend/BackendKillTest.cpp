// The server killed with SIGKILL while many clients write: whatever was
// answered is stored once, whatever was not is stored whole or not at all.
#include "BackendTestSupport.h"
#include "Sqlite.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace Pups::Backend;
using namespace BackendTest;
using nlohmann::json;

namespace {
// The path of the server program, set by the build, so the test starts the real executable as a
// process of its own.
const std::string exe = PUPS_BACKEND_EXE;

// Client 3 with serial 7 gives "K3", a tab and "7". The client number is part of the id, so no two
// clients ever send the same one.
std::string PacketOf(int client, int serial) { return "K" + std::to_string(client) + "\t" + std::to_string(serial); }

// Each result brings exactly one apple, so a packet applied whole raises the player's game count
// and apples by one each. The checks below compare the two on that ground.
std::string ResultBody(int client, const std::string& packet) {
    json history = Result(1, 1, 0);
    // The packet's own mark in the history row it adds.
    history["level_seed"] = packet;
    return Body({{"player_id", "killed-" + std::to_string(client)}, {"history", history}});
}

// A packet enters Sent before its request goes out and Answered only after a 200. One that is in
// Sent alone may or may not have been stored, and both outcomes are right.
struct Delivery {
    std::set<std::string> Answered;
    std::set<std::string> Sent;
};

// Each client sends new packets one after the other until the server is gone.
std::vector<Delivery> LoadUntilKilled(ServerProcess& server, int clients, int answersBeforeKill) {
    // Sized before the threads start and not resized, so each thread can fill its own element
    // without a lock. The elements are read only after the join.
    std::vector<Delivery> deliveries(static_cast<std::size_t>(clients));
    std::atomic<int> answered{0};
    std::atomic<bool> killed{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            Delivery& delivery = deliveries[static_cast<std::size_t>(c)];
            httplib::Client client("127.0.0.1", server.Port());
            client.set_read_timeout(10, 0);
            for (int serial = 0; !killed; ++serial) {
                const std::string packet = PacketOf(c, serial);
                delivery.Sent.insert(packet);
                const auto result = client.Post("/api/players/client/me", {{"PacketId", packet}}, ResultBody(c, packet),
                                                "application/json");
                if (!result) break;
                if (result->status == 200) {
                    delivery.Answered.insert(packet);
                    ++answered;
                }
            }
        });
    while (answered < answersBeforeKill) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The clients are still posting here, so the kill can land in the middle of their requests.
    // Signal() returns once the process has ended.
    server.Signal(SIGKILL);
    killed = true;
    for (auto& thread : threads) thread.join();
    return deliveries;
}

// The packets stored, and for each player the marks of its history rows and its game count.
struct Stored {
    // Multisets, because a packet or history row stored twice must show as a count of 2; a set
    // would hide it.
    std::multiset<std::string> Packets;
    std::map<std::string, std::multiset<std::string>> Marks;
    std::map<std::string, std::int64_t> Games, Apples;
};

Stored ReadStored(const std::string& file) {
    Stored stored;
    Database db(file, true);
    for (Statement& packets = db.Prepare("SELECT packet_id FROM packets"); packets.Step();)
        stored.Packets.insert(packets.Text(0));
    for (Statement& rows = db.Prepare("SELECT p.player_id, h.record FROM history h JOIN players p ON p.id = h.player");
         rows.Step();)
        stored.Marks[rows.Text(0)].insert(json::parse(rows.Text(1))["level_seed"].get<std::string>());
    for (Statement& players = db.Prepare("SELECT player_id, total_games, apple FROM players"); players.Step();) {
        stored.Games[players.Text(0)] = players.Int(1);
        stored.Apples[players.Text(0)] = players.Int(2);
    }
    return stored;
}
} // namespace

TEST(BackendKill, SigkillMidBatchKeepsEveryAnsweredPacketOnceAndNoneHalfApplied) {
    TempDatabase db;
    constexpr int CLIENTS = 32;
    std::vector<Delivery> deliveries;
    {
        ServerProcess server(exe, {"--db", db.File()}, db.Folder() / "first.log");
        ASSERT_GT(server.Port(), 0) << server.Log();
        // The 1500 answers are counted over all 32 clients together, about 47 for each.
        deliveries = LoadUntilKilled(server, CLIENTS, 1500);
    }
    const Stored stored = ReadStored(db.File());
    std::size_t answered = 0;
    for (int c = 0; c < CLIENTS; ++c) {
        const Delivery& delivery = deliveries[static_cast<std::size_t>(c)];
        const std::string player = "killed-" + std::to_string(c);
        // A player without history has no entry, and at() would throw. The two branches make the
        // result a copy, which the reference keeps alive for this round of the loop.
        const auto& marks = stored.Marks.count(player) ? stored.Marks.at(player) : std::multiset<std::string>{};
        answered += delivery.Answered.size();
        for (const std::string& packet : delivery.Answered) {
            EXPECT_EQ(stored.Packets.count(packet), 1u) << packet;
            EXPECT_EQ(marks.count(packet), 1u) << packet;
        }
        // A packet is stored with its change or not at all: history, counts
        // and the packet row agree.
        for (const std::string& mark : marks) EXPECT_EQ(stored.Packets.count(mark), 1u) << mark;
        const auto games = stored.Games.count(player) ? stored.Games.at(player) : 0;
        EXPECT_EQ(games, static_cast<std::int64_t>(marks.size())) << player;
        // One apple for each game, so a game counted without its apples would show here.
        EXPECT_EQ(stored.Apples.count(player) ? stored.Apples.at(player) : 0, games) << player;
    }
    // A packet is put in Answered before the counter goes up, and the kill waits for the counter,
    // so the sets hold at least that many.
    EXPECT_GE(answered, 1500u);
    // The loop above goes from history rows to packets. Equal totals cover the other direction: a
    // packet row whose history row is missing.
    EXPECT_EQ(stored.Packets.size(), [&] {
        std::size_t marks = 0;
        for (const auto& [player, rows] : stored.Marks) marks += rows.size();
        return marks;
    }());

    // The clients' queues send everything unanswered again, and the answered
    // ones too in case the answer was lost: each is applied once in all.
    ServerProcess again(exe, {"--db", db.File()}, db.Folder() / "second.log");
    ASSERT_GT(again.Port(), 0) << again.Log();
    httplib::Client client("127.0.0.1", again.Port());
    std::size_t sent = 0;
    // A set gives the packets in text order, with serial 10 before serial 2. That does no harm, as
    // the results only add up.
    for (int c = 0; c < CLIENTS; ++c)
        for (const std::string& packet : deliveries[static_cast<std::size_t>(c)].Sent) {
            ++sent;
            const auto result = client.Post("/api/players/client/me", {{"PacketId", packet}}, ResultBody(c, packet),
                                            "application/json");
            ASSERT_TRUE(result);
            ASSERT_EQ(result->status, 200);
            // Only an answered packet must be known already. For an unanswered one a first
            // application is just as right, so the header is not checked.
            if (deliveries[static_cast<std::size_t>(c)].Answered.count(packet)) {
                EXPECT_EQ(result->get_header_value("X-Repeated-Packet"), "1") << packet;
            }
        }
    // Waits for the server to end, so the file is read after its last write.
    again.Signal(SIGTERM);
    const Stored final = ReadStored(db.File());
    EXPECT_EQ(final.Packets.size(), sent);
    for (int c = 0; c < CLIENTS; ++c) {
        const std::string player = "killed-" + std::to_string(c);
        const auto& marks = final.Marks.at(player);
        // The set drops duplicates, so the sizes are equal only if no packet left two history
        // rows.
        EXPECT_EQ(std::set<std::string>(marks.begin(), marks.end()).size(), marks.size()) << player;
        EXPECT_EQ(final.Games.at(player),
                  static_cast<std::int64_t>(deliveries[static_cast<std::size_t>(c)].Sent.size()));
    }
}
