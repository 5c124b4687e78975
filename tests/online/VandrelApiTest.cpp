/*
 * Drives the API client over real HTTP against local servers and checks its queue of player
 * actions. A game call appends an action, preceded by a session announcement when no session is
 * open, and the queue is stored under api_background; TickSend then posts from the front, one
 * action at a time. Server errors and outages keep the action first for a retry, while 404 and 405
 * end it and keep it as a dead letter. Answers are handled on the main thread, so tests wait with
 * helpers that keep it running, or step frames, instead of just blocking.
 */
#include "OnlineHarness.h"

#include "online/Records.h"
#include "platform/core/Runtime.h"
#include "platform/core/Time.h"
#include "platform/http/HttpClient.h"

#include <httplib.h>
#include <sqlite3.h>

#include <set>

using namespace OnlineTest;
using namespace Pups;
using nlohmann::json;

namespace {
// Backend and clients share one folder per test, so a second Client or SettingsStore opened on it
// sees what an earlier one committed, as a restarted game would. The folder is declared before the
// backend, which is built from it.
class VandrelApiTest : public ::testing::Test {
protected:
    std::filesystem::path folder = FreshFolder("api");
    Engine::LogCapture log;
    LocalBackend backend{folder};

    ~VandrelApiTest() override { std::filesystem::remove_all(folder); }

    std::vector<std::string> Messages() const { return log.Lines(Engine::LogLevel::Message); }
    std::vector<std::string> Errors() const { return log.Lines(Engine::LogLevel::Error); }

    // Paths the server was asked for, in order.
    std::vector<std::string> Paths() {
        std::vector<std::string> paths;
        for (const auto& line : backend.Requests()) {
            // For a line that begins POST /api/players/session 200, at is 4 and the next space is
            // at 25. The path starts at 10 and has 25 - 4 - 6 = 15 characters, and the three after
            // the space are the status.
            const auto at = line.find(" /api/");
            paths.push_back(line.substr(at + 6, line.find(' ', at + 1) - at - 6) + " " +
                            line.substr(line.find(' ', at + 1) + 1, 3));
        }
        return paths;
    }
};
} // namespace

TEST_F(VandrelApiTest, FirstGameActionOfAProcessIsNumberTwoAfterTheSession) {
    ASSERT_TRUE(backend.Started());
    Client client(folder, backend.BaseAddress());
    // No session exists until the first action needs one; that action then queues the announcement
    // ahead of itself and gets number 2.
    EXPECT_TRUE(client.api->Session.empty());
    client.api->UpdatePlayerInfo();

    const auto queued = client.api->PendingActions();
    ASSERT_EQ(queued.size(), 2u);
    const std::string session = client.api->Session;
    EXPECT_EQ(session.front(), 'S');
    EXPECT_EQ(queued[0].Id, session + "\t1");
    EXPECT_EQ(queued[0].URL, "players/session");
    EXPECT_EQ(queued[1].Id, session + "\t2");
    EXPECT_EQ(queued[1].URL, "players/client/me");
    EXPECT_EQ(json::parse(*queued[1].Data)["player_id"], "device-test");
    EXPECT_EQ(CountContaining(Messages(), "[VandrelAPI] Queue updated with 2 actions"), 1u);

    ASSERT_TRUE(client.Drain());
    EXPECT_EQ(Paths(), (std::vector<std::string>{"players/session 200", "players/client/me 200"}));
    EXPECT_TRUE(client.api->PendingActions().empty());
    EXPECT_EQ(client.store.GetString("api_background"), "[]");
    const auto& lines = Messages();
    EXPECT_EQ(CountContaining(lines, "[VandrelAPI] Background found 2 actions"), 1u);
    EXPECT_EQ(CountContaining(lines, "[VandrelAPI] Background sending " + session + "\t1"), 1u);
    // The count is what remains after the answered action has left the queue: 1 after the session,
    // 0 after the update.
    EXPECT_EQ(CountContaining(lines, "[VandrelAPI] Background OK! Pending 1 more actions"), 1u);
    EXPECT_EQ(CountContaining(lines, "[VandrelAPI] Background OK! Pending 0 more actions"), 1u);
    EXPECT_EQ(backend.Show("device-test")["players"].size(), 1u);
}

TEST_F(VandrelApiTest, QueueDrainsStrictlyInOrder) {
    Client client(folder, backend.BaseAddress());
    // The game time numbers the results, so the stored history shows the order of arrival. Odd
    // results pass 1, which the server counts as won: 1, 3 and 5 make the 3 wins below.
    for (int i = 1; i <= 6; ++i) client.api->SendGameResult(Result(i, i % 2 ? 1 : 2));
    client.api->RequestUnlockPuppy(4, 2, 0);
    ASSERT_TRUE(client.Drain());

    const json player = backend.Show("device-test")["players"][0];
    ASSERT_EQ(player["history"].size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(player["history"][i]["game_time"], i + 1);
    EXPECT_EQ(player["stats"]["winned_game"], 3);
    EXPECT_EQ(player["puppies"][0]["id_puppy"], 4);
    const auto paths = Paths();
    ASSERT_EQ(paths.size(), 8u);
    EXPECT_EQ(paths.front(), "players/session 200");
    EXPECT_EQ(paths.back(), "players/client/me/unlock 200");
}

TEST_F(VandrelApiTest, ServerErrorIsRetriedWithOneLinePerAttemptAndHoldsBackTheRest) {
    // Three answers of 500 for this path, then normal service; the last value delays answers in
    // milliseconds. Three failures and one success make the four sending lines below.
    backend.SetFaults({500, 3, "players/session", 0});
    Client client(folder, backend.BaseAddress());
    client.api->SelectStarter(1);
    ASSERT_TRUE(client.Drain());

    EXPECT_EQ(CountContaining(Messages(), "[VandrelAPI] Background server fails False Internal Server Error"), 3u);
    const std::string session = client.api->Session;
    EXPECT_EQ(CountContaining(Messages(), "[VandrelAPI] Background sending " + session + "\t1"), 4u);
    // Nothing behind the failing action went out while it failed.
    EXPECT_EQ(Paths(), (std::vector<std::string>{"players/session 500", "players/session 500", "players/session 500",
                                                 "players/session 200", "players/client/me 200"}));
}

TEST_F(VandrelApiTest, UnavailableIsRetriedSilently) {
    // Unlike a 500, a 503 writes no failure line, but the action is still kept and sent again. The
    // session takes all four faults because nothing passes it in the queue.
    backend.SetFaults({503, 4, "", 0});
    Client client(folder, backend.BaseAddress());
    client.api->UpdatePlayerInfo();
    ASSERT_TRUE(client.Drain());
    EXPECT_EQ(CountContaining(Messages(), "server fails"), 0u);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(CountContaining(Paths(), "players/session 503"), 4u);
    EXPECT_EQ(backend.Show("device-test")["players"].size(), 1u);
}

TEST_F(VandrelApiTest, NotFoundEndsTheAction) {
    backend.SetFaults({404, 1, "players/client/me/unlock", 0});
    Client client(folder, backend.BaseAddress());
    // The session is answered normally, the unlock gets the 404, and the result behind it is the 1
    // action still pending. A 404 is final, so the unlock is posted once and the queue moves on
    // without the server having applied it.
    client.api->RequestUnlockPuppy(5, 2, 200);
    client.api->SendGameResult(Result(9));
    ASSERT_TRUE(client.Drain());
    EXPECT_EQ(CountContaining(Messages(), "[VandrelAPI] Background OK but not found. Pending 1 more actions"), 1u);
    EXPECT_EQ(CountContaining(Paths(), "players/client/me/unlock"), 1u);
    EXPECT_EQ(client.store.GetString("api_background"), "[]");
    EXPECT_TRUE(backend.Show("device-test")["players"][0]["puppies"].empty());
}

TEST_F(VandrelApiTest, ActionsEndedByNotFoundAreKeptAsStoredDeadLetters) {
    // A base address that does not match: every answer is a 404.
    backend.SetFaults({404, 1000000, "", 0});
    Client client(folder, backend.BaseAddress());
    client.api->SelectStarter(3);
    client.api->SendGameResult(Result(7));
    // Copied before the drain, which empties the queue, so the dead letters can be compared with
    // what was queued.
    const auto ended = client.api->PendingActions();
    ASSERT_EQ(ended.size(), 3u);
    ASSERT_TRUE(client.Drain());
    EXPECT_EQ(client.store.GetString("api_background"), "[]") << "404 still ends the action";
    EXPECT_EQ(CountContaining(log.Lines(Engine::LogLevel::Warning), "ended by status 404"), 3u);

    // Opens a new store per call to see what is on disk. With no stored value the text null is
    // parsed, so the array check fails plainly instead of the parser throwing.
    const auto deadLetters = [&] {
        // Read from the file: they are committed, not only pending.
        return json::parse(Engine::SettingsStore(folder / "settings.db").GetString("api_dead_letters", "null"));
    };
    json letters = deadLetters();
    ASSERT_TRUE(letters.is_array());
    ASSERT_EQ(letters.size(), 3u);
    for (std::size_t i = 0; i < ended.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(letters[i]["status"], 404);
        const auto kept = ReadQueue("[" + letters[i]["action"].dump() + "]").at(0);
        EXPECT_EQ(kept.Id, ended[i].Id);
        EXPECT_EQ(kept.URL, ended[i].URL);
        EXPECT_EQ(kept.Data, ended[i].Data);
        EXPECT_FALSE(kept.SentDate) << "kept as it was queued, so it can be queued again";
    }

    // The list is capped: the oldest go first, each with a warning.
    backend.SetFaults({405, 1000000, "", 0});
    auto settings = client.api->GetSettings();
    // The second client uses the same store and so starts from the three letters already there.
    // Two more make five; the limit of 2 drops three, which gives the three warnings, and leaves
    // the newest two.
    settings.DeadLetterLimit = 2;
    VandrelApi capped(settings);
    capped.Auth = client.auth.get();
    capped.UpdatePlayerInfo();
    const auto latest = capped.PendingActions();
    ASSERT_EQ(latest.size(), 2u);
    auto done = capped.TickSend();
    ASSERT_TRUE(Await(done));
    letters = deadLetters();
    ASSERT_EQ(letters.size(), 2u);
    for (std::size_t i = 0; i < latest.size(); ++i) {
        EXPECT_EQ(letters[i]["status"], 405);
        EXPECT_EQ(letters[i]["action"]["Id"], *latest[i].Id);
    }
    EXPECT_EQ(CountContaining(log.Lines(Engine::LogLevel::Warning), " dropped: only the last 2 are kept"), 3u);
}

TEST_F(VandrelApiTest, QueueThatCannotBeStoredIsAnErrorAndIsStoredAtTheNextTick) {
    const std::filesystem::path file = folder / "settings.db";
    Client client(folder, backend.BaseAddress());
    // Bounds how long a commit waits for the lock, so the failure comes after about 20 ms.
    client.store.SetBusyTimeout(std::chrono::milliseconds(20));
    // Another process holding the write lock makes every commit fail.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without any write having to be made.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    client.api->SelectStarter(2);
    EXPECT_EQ(CountContaining(Errors(), "[VandrelAPI] Queue of 2 actions kept in memory only"), 1u);
    EXPECT_EQ(CountContaining(Messages(), "Queue updated with"), 0u) << "not reported as stored";
    EXPECT_EQ(client.api->PendingActions().size(), 2u);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // Releasing the lock stores nothing by itself: the default none shows that the file has no
    // queue until the next tick.
    EXPECT_EQ(Engine::SettingsStore(file).GetString("api_background", "none"), "none");

    // TickSend first writes the queue again, so that an end of the process during the sending
    // cannot lose the actions.
    auto done = client.api->TickSend();
    // Stored before anything is sent: the answer only comes once the main thread runs.
    EXPECT_EQ(ReadQueue(Engine::SettingsStore(file).GetString("api_background", "[]")).size(), 2u);
    EXPECT_EQ(CountContaining(Messages(), "[VandrelAPI] Queue stored again with 2 actions"), 1u);
    ASSERT_TRUE(Await(done));
    EXPECT_EQ(Engine::SettingsStore(file).GetString("api_background"), "[]");
    EXPECT_EQ(Paths(), (std::vector<std::string>{"players/session 200", "players/client/me 200"}));
}

TEST_F(VandrelApiTest, QueueOnAStoreInMemoryOnlyIsNotReportedStored) {
    // A folder where the settings file should be: nothing can be saved.
    std::filesystem::create_directories(folder / "settings.db");
    // The store cannot open a directory as its database, so it works in memory. The client must
    // still queue and send, and must report the queue as not stored.
    Client client(folder, backend.BaseAddress());
    client.api->UpdatePlayerInfo();
    EXPECT_EQ(CountContaining(Errors(), "[VandrelAPI] Queue of 2 actions kept in memory only"), 1u);
    EXPECT_EQ(CountContaining(Messages(), "Queue updated with"), 0u);
    ASSERT_TRUE(client.Drain()) << "what is in memory is still sent";
    EXPECT_EQ(backend.Show("device-test")["players"].size(), 1u);
}

TEST_F(VandrelApiTest, AnswerThatNeverComesIsATimeOutAndRetried) {
    backend.SetFaults({0, 0, "", 1500});
    Client client(folder, backend.BaseAddress());
    auto settings = client.api->GetSettings();
    // 200 ms is well under the 1500 ms delay, so each attempt runs out before its answer.
    settings.TotalTimeoutMs = 200;
    VandrelApi impatient(settings);
    impatient.Auth = client.auth.get();
    impatient.UpdatePlayerInfo();
    auto done = impatient.TickSend();
    const std::string sending = "[VandrelAPI] Background sending " + impatient.Session + "\t1";
    // The third sending line comes after two attempts have failed, so the single warning below is
    // not for lack of repeats.
    ASSERT_TRUE(PumpUntil([&] { return CountContaining(Messages(), sending) >= 3; }));
    EXPECT_TRUE(impatient.BackendUnreachable());
    backend.SetFaults({});
    ASSERT_TRUE(Await(done));
    // A time-out is an outage like no connection: told once, not per attempt.
    const auto warnings = log.Lines(Engine::LogLevel::Warning);
    ASSERT_EQ(CountContaining(warnings, "unreachable"), 1u);
    const std::string warning = warnings.front();
    EXPECT_TRUE(warning.find("timed out") != std::string::npos || warning.find("Timeout") != std::string::npos)
        << warning;
    EXPECT_EQ(CountContaining(Messages(), "[VandrelAPI] Backend " + settings.BaseAddress + " answers again"), 1u);
    EXPECT_FALSE(impatient.BackendUnreachable());
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(impatient.PendingActions().empty());
}

namespace {
// Game frames of a fixed length, each ending once the HTTP transfers it
// started are answered, as the headless game runs them.
void RunFrames(Engine::Runtime& runtime, int count, const std::function<bool()>& until = {}) {
    // An empty until is tested before it is called, since calling an empty std::function throws.
    for (int i = 0; i < count && !(until && until()); ++i) {
        runtime.RunFrame(0.05f);
        // Waiting for the transfers ties real answers to game frames, so measured gaps depend on
        // frame time and not on the speed of the machine. ASSERT_TRUE returns from this helper
        // alone, not from the calling test.
        ASSERT_TRUE(Engine::HttpClient::WaitForTransfersInFlight(std::chrono::seconds(10)));
    }
}
} // namespace

TEST(VandrelApiSettings, TheGivenBackendGoesBeforeTheEnvironmentsAndTheBuilds) {
    const char* before = std::getenv("PUPS_BACKEND_URL");
    // Copied because a later setenv may invalidate the pointer getenv gave; afterwards before just
    // tells whether the variable was set.
    const std::string kept = before ? before : "";
    const struct {
        const char* environment; // null: unset
        const char* given;       // empty: none
        std::string address;
    } rows[] = {
        {nullptr, "", PUPS_BACKEND_URL},
        {"http://127.0.0.1:9000/api/", "", "http://127.0.0.1:9000/api/"},
        {"http://127.0.0.1:9000/api/", "http://[::1]:9100/api/", "http://[::1]:9100/api/"},
        {nullptr, "http://127.0.0.1:9200/api/", "http://127.0.0.1:9200/api/"},
    };
    // With both set, as in the third row, the given address wins; with the environment unset and
    // none given, the compiled-in address is used.
    for (const auto& row : rows) {
        if (row.environment)
            ::setenv("PUPS_BACKEND_URL", row.environment, 1);
        else
            ::unsetenv("PUPS_BACKEND_URL");
        VandrelApi::SetBaseAddressOverride(row.given);
        // EXPECT lets the loop go on after a mismatch, so the override and the environment, which
        // the whole process shares, are still restored below.
        EXPECT_EQ(VandrelApi::DefaultSettings().BaseAddress, row.address) << row.given;
    }
    VandrelApi::SetBaseAddressOverride("");
    if (before)
        ::setenv("PUPS_BACKEND_URL", kept.c_str(), 1);
    else
        ::unsetenv("PUPS_BACKEND_URL");
}

TEST_F(VandrelApiTest, AWaitForTransfersInFlightEndsWithTheirAnswersPosted) {
    // Answers come a third of a second late.
    backend.SetFaults({0, 0, "", 300});
    Engine::MainThread::MarkCurrentAsMain();
    Engine::HttpClient http;
    int answered = 0;
    for (int i = 0; i < 2; ++i)
        http.Get(backend.BaseAddress() + "players/client").Then([&answered](const Engine::HttpResponse& response) {
            answered += response.IsSuccessStatusCode();
        });
    EXPECT_EQ(Engine::HttpClient::TransfersInFlight(), 2);
    // 20 ms is shorter than the 300 ms delay, so this wait has to give up and report false.
    EXPECT_FALSE(Engine::HttpClient::WaitForTransfersInFlight(std::chrono::milliseconds(20)));
    ASSERT_TRUE(Engine::HttpClient::WaitForTransfersInFlight(std::chrono::seconds(10)));
    EXPECT_EQ(Engine::HttpClient::TransfersInFlight(), 0);
    // Nothing left to wait for: the answers are queued for the main thread.
    EXPECT_EQ(answered, 0);
    Engine::MainThread::Drain();
    EXPECT_EQ(answered, 2);
    EXPECT_TRUE(Engine::HttpClient::WaitForTransfersInFlight(std::chrono::milliseconds(0)));
}

TEST_F(VandrelApiTest, OfflineIsOneWarningRetriesBackOffAndTheQueueDrainsOnceTheBackendStarts) {
    // A port nothing listens on, taken again by a backend later.
    for (const char* sub : {"probe", "client", "later"}) std::filesystem::create_directories(folder / sub);
    int port = 0;
    {
        // The inner block ends the probe, which frees its port. Connections to that number then
        // fail until the later backend binds it.
        LocalBackend probe(folder / "probe");
        ASSERT_TRUE(probe.Started());
        port = probe.Port();
    }
    Engine::Runtime runtime;
    Client client(folder / "client", "http://127.0.0.1:" + std::to_string(port) + "/api/");
    std::vector<double> sentAt;
    // The hook records game time, not wall time. It refers to sentAt and is removed once the
    // measured frames are over, so the sends after that do not add to the list.
    const int hook = Engine::Log::AddHook([&sentAt](Engine::LogLevel, std::string_view line) {
        if (line.find("[VandrelAPI] Background sending ") != std::string_view::npos)
            sentAt.push_back(Engine::Time::UnscaledTime());
    });
    client.api->SendGameResult(Result(7));
    auto done = client.api->TickSend();
    RunFrames(runtime, 2400); // two minutes of frames
    Engine::Log::RemoveHook(hook);

    // Each gap doubles from 0.1 s up to 30 s; an answer reaches the frame after
    // it came, so a gap may be up to two frames longer.
    const double expected[] = {0.1, 0.2, 0.4, 0.8, 1.6, 3.2, 6.4, 12.8, 25.6, 30, 30};
    // The doubling gaps from 0.1 to 25.6 add up to 51.1 s, and two gaps of 30 make 111.1 s; the
    // next send would fall at about 141 s, past the 120 s of frames. That gives 12 sends with 11
    // gaps between them.
    ASSERT_EQ(sentAt.size(), std::size(expected) + 1);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const double gap = sentAt[i + 1] - sentAt[i];
        EXPECT_GE(gap, expected[i] - 1e-4) << "gap " << i;
        EXPECT_LE(gap, expected[i] + 0.1 + 1e-4) << "gap " << i;
    }
    EXPECT_EQ(CountContaining(log.Lines(Engine::LogLevel::Warning), "unreachable"), 1u);
    EXPECT_TRUE(Errors().empty());
    EXPECT_FALSE(done.IsDone());

    LocalBackend later(folder / "later", {}, port);
    ASSERT_TRUE(later.Started());
    // 1000 frames are 50 s, more than the longest wait of 30 s, so a retry falls within them. No
    // new tick is called, because the first drain is still running.
    RunFrames(runtime, 1000, [&] { return done.IsDone(); });
    ASSERT_TRUE(done.IsDone());
    EXPECT_TRUE(client.api->PendingActions().empty());
    EXPECT_EQ(later.Show("device-test")["players"][0]["history"].size(), 1u);
    EXPECT_EQ(CountContaining(Messages(), "answers again"), 1u);
    EXPECT_EQ(CountContaining(log.Lines(Engine::LogLevel::Warning), "unreachable"), 1u);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(VandrelApiTest, ActionInFlightStaysFirstInTheStoredQueue) {
    backend.SetFaults({500, 1000000, "players/session", 0});
    Client client(folder, backend.BaseAddress());
    client.api->UpdatePlayerInfo();
    auto done = client.api->TickSend();
    ASSERT_TRUE(PumpUntil([&] { return CountContaining(Messages(), "server fails") >= 1; }));

    // Queued while the session announcement is out: the stored queue must still hold it first.
    client.api->SendGameResult(Result(1));
    // A tick while this drain runs ends at once and starts no second drain.
    auto second = client.api->TickSend();
    ASSERT_TRUE(Await(second));
    EXPECT_FALSE(done.IsDone());
    // This line is logged when a drain starts, so a count of one shows that the second tick
    // started none.
    EXPECT_EQ(CountContaining(Messages(), "[VandrelAPI] Background found "), 1u);
    const auto stored = ReadQueue(client.store.GetString("api_background"));
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].URL, "players/session");
    EXPECT_EQ(stored[2].Id, client.api->Session + "\t3");
    // What is stored is committed: a store opened on the same file sees it.
    {
        Engine::SettingsStore other(folder / "settings.db");
        EXPECT_EQ(ReadQueue(other.GetString("api_background")).size(), 3u);
    }
    backend.SetFaults({});
    ASSERT_TRUE(Await(done));
    EXPECT_EQ(backend.Show("device-test")["players"][0]["history"].size(), 1u);
}

TEST_F(VandrelApiTest, OfflineActionsAreStoredAndLoadedByTheNextProcess) {
    {
        // No tick is called in this block, so nothing is sent. Leaving it destroys the client as
        // the end of a process would, and the queue survives through the store alone.
        Client offline(folder, "http://127.0.0.1:1/api/");
        offline.api->SelectStarter(2);
        offline.api->SendGameResult(Result(3));
    }
    EXPECT_EQ(CountContaining(Messages(), "[VandrelAPI] Queue is empty"), 1u);
    Client next(folder, backend.BaseAddress());
    EXPECT_EQ(CountContaining(Messages(), "[VandrelAPI] Loaded 3 from the queue"), 1u);
    ASSERT_TRUE(next.Drain());
    EXPECT_EQ(backend.Show("device-test")["players"][0]["history"].size(), 1u);
}

TEST_F(VandrelApiTest, DamagedStoredQueueIsKeptAndTheClientGoesOn) {
    {
        Engine::SettingsStore store(folder / "settings.db");
        store.SetStringNow("api_background", "[{\"Id\":\"S1\\t1\",\"URL\":\"players/session\"");
    }
    Client client(folder, backend.BaseAddress());
    // The unreadable text is kept unchanged under a second key before new actions overwrite the
    // first, so it can still be examined.
    EXPECT_EQ(client.store.GetString("api_background.damaged"), "[{\"Id\":\"S1\\t1\",\"URL\":\"players/session\"");
    EXPECT_EQ(CountContaining(Errors(), "[VandrelAPI] Stored queue cannot be read"), 1u);
    EXPECT_TRUE(client.api->PendingActions().empty());
    client.api->UpdatePlayerInfo();
    ASSERT_TRUE(client.Drain());
    EXPECT_EQ(backend.Show("device-test")["players"].size(), 1u);
}

TEST_F(VandrelApiTest, DestroyPlayerEndsTheSessionItBelongsTo) {
    Client client(folder, backend.BaseAddress());
    client.api->SendGameResult(Result(1));
    // Copied now, since DestroyPlayer replaces Session with that of the new announcement.
    const std::string first = client.api->Session;
    client.api->DestroyPlayer();
    const auto queued = client.api->PendingActions();
    // Session, result, delete and a new session. The delete still belongs to the old session as
    // its number 3, and the new session counts from 1 again.
    ASSERT_EQ(queued.size(), 4u);
    EXPECT_EQ(queued[2].URL, "players/client/me/delete");
    EXPECT_EQ(queued[2].Id, first + "\t3");
    EXPECT_EQ(queued[3].URL, "players/session");
    EXPECT_EQ(queued[3].Id, client.api->Session + "\t1");
    ASSERT_TRUE(client.Drain());
    // Deleted, then announced again by the new session.
    const json player = backend.Show("device-test")["players"][0];
    // The result reached the server before the delete. An empty history shows that the delete
    // removed it and that the second session created the player anew.
    EXPECT_TRUE(player["history"].empty());
}

TEST_F(VandrelApiTest, AlreadySentActionsAreDropped) {
    {
        Engine::SettingsStore store(folder / "settings.db");
        VDPendingAction sent;
        sent.Id = "S1\t1";
        sent.URL = "players/session";
        sent.Data = R"({"player_id":"device-test"})";
        // A SentDate marks the action as already sent. Posting it again would repeat it on the
        // server, so the drain drops it with a message and no request.
        sent.SentDate = DateTime::Now();
        store.SetStringNow("api_background", WriteQueue({sent}));
    }
    Client client(folder, backend.BaseAddress());
    ASSERT_TRUE(client.Drain());
    EXPECT_EQ(CountContaining(Messages(), "[VandrelAPI] Background action is already sent "), 1u);
    EXPECT_TRUE(backend.Requests().empty());
    EXPECT_EQ(client.store.GetString("api_background"), "[]");
}

namespace {
// The members are filled by position in RecordingServer, so their order must match the order of
// the values there.
struct SeenRequest {
    std::string Method, Path, GameName, GameVersion, PacketId, ContentType, Body;
};

// Records what arrives, answering "OK" to everything.
class RecordingServer {
public:
    RecordingServer() {
        const auto record = [this](const httplib::Request& request, httplib::Response& response) {
            // Handlers run on the server's worker threads while a test may call Seen, so the list
            // is locked on both sides.
            std::lock_guard lock(mutex);
            seen.push_back({request.method, request.path, request.get_header_value("GameName"),
                            request.get_header_value("GameVersion"), request.get_header_value("PacketId"),
                            request.get_header_value("Content-Type"), request.body});
            response.set_content("OK", "text/plain");
        };
        server.Get(".*", record);
        server.Post(".*", record);
        // Binding here, before the thread starts, gives the port that BaseAddress needs; listening
        // then blocks a thread of its own.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~RecordingServer() {
        // stop makes the listen call return, so that join can finish. The thread must be joined
        // before the members it uses are destroyed, and a thread still joinable at its destruction
        // ends the program.
        server.stop();
        thread.join();
    }
    std::string BaseAddress() const { return "http://127.0.0.1:" + std::to_string(port) + "/api/"; }
    std::vector<SeenRequest> Seen() {
        std::lock_guard lock(mutex);
        return seen;
    }

private:
    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::mutex mutex;
    std::vector<SeenRequest> seen;
};
} // namespace

TEST_F(VandrelApiTest, EveryRequestCarriesTheGameHeadersAndPostsTheirPacketId) {
    RecordingServer recorder;
    Client client(folder, recorder.BaseAddress());
    auto settings = client.api->GetSettings();
    settings.ProductName = "Dungeon Pups Test";
    settings.ProductVersion = "3.4.5";
    VandrelApi api(settings);
    api.Auth = client.auth.get();
    auto version = api.CheckVersion();
    ASSERT_TRUE(Await(version));
    EXPECT_TRUE(version.Result());
    api.RequestUnlockPuppy(4, 2, 200);
    const auto queued = api.PendingActions();
    ASSERT_EQ(queued.size(), 2u);
    auto drain = api.TickSend();
    ASSERT_TRUE(Await(drain));

    const auto seen = recorder.Seen();
    // One version check, then the session and the unlock from the queue.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].Method, "GET");
    EXPECT_EQ(seen[0].Path, "/api/players/client");
    EXPECT_EQ(seen[0].PacketId, "");
    for (const auto& request : seen) {
        EXPECT_EQ(request.GameName, "Dungeon Pups Test") << request.Path;
        EXPECT_EQ(request.GameVersion, "3.4.5") << request.Path;
    }
    const char* const paths[] = {"/api/players/session", "/api/players/client/me/unlock"};
    for (std::size_t i = 0; i < 2; ++i) {
        const SeenRequest& post = seen[i + 1];
        EXPECT_EQ(post.Method, "POST");
        EXPECT_EQ(post.Path, paths[i]);
        // The packet id goes as it is, tab included.
        EXPECT_EQ(post.PacketId, *queued[i].Id);
        EXPECT_NE(post.PacketId.find('\t'), std::string::npos);
        // The text application/json is 16 characters long; a charset may follow it.
        EXPECT_EQ(post.ContentType.substr(0, 16), "application/json") << post.ContentType;
        EXPECT_EQ(post.Body, *queued[i].Data);
    }
    const json unlock = json::parse(seen[2].Body);
    EXPECT_EQ(unlock["starter"], 4);
    EXPECT_EQ(unlock["paid_apples"], 200);
    EXPECT_EQ(unlock["unlock"], 2);
    EXPECT_EQ(unlock["roster"], "[]");
    EXPECT_FALSE(unlock.contains("google_id"));
}

namespace {
class VersionCheckTest : public ::testing::Test {
protected:
    std::filesystem::path folder = FreshFolder("version");
    Engine::LogCapture log;
    ~VersionCheckTest() override { std::filesystem::remove_all(folder); }

    // Builds a new API for each check with the version under test, so no outage state carries over
    // from an earlier one; the log does.
    bool Check(const std::string& base, const std::string& version) {
        Client client(folder, base);
        auto settings = client.api->GetSettings();
        settings.ProductVersion = version;
        VandrelApi api(settings);
        auto result = api.CheckVersion();
        EXPECT_TRUE(Await(result));
        return result.Result();
    }
};
} // namespace

TEST_F(VersionCheckTest, OkGivesTrueOtherBodiesFalseFailuresTrue) {
    LocalBackend backend(folder, "1.10");
    EXPECT_TRUE(Check(backend.BaseAddress(), "1.10.0"));
    EXPECT_TRUE(Check(backend.BaseAddress(), "2.0"));
    // Version parts compare as numbers: 9 is below 10, so 1.9 is older than the required 1.10,
    // although as text it would sort after it.
    EXPECT_FALSE(Check(backend.BaseAddress(), "1.9"));
    // A failed check lets the player in: 1.9 was refused just above, yet with a 500 or no
    // connection the result is true.
    backend.SetFaults({500, 1, "", 0});
    EXPECT_TRUE(Check(backend.BaseAddress(), "1.9"));
    EXPECT_EQ(CountContaining(log.Lines(Engine::LogLevel::Warning), "Version check failed: Internal Server Error"), 1u);
    EXPECT_TRUE(Check("http://127.0.0.1:1/api/", "1.9"));
    EXPECT_EQ(CountContaining(log.Lines(Engine::LogLevel::Warning), "unreachable"), 1u);
    // Playing without the backend is normal: nothing of it is an error.
    EXPECT_TRUE(log.Lines(Engine::LogLevel::Error).empty());
    // The default headers went with every check.
    EXPECT_EQ(CountContaining(backend.Requests(), "GET /api/players/client"), 4u);
}

TEST_F(VandrelApiTest, PacketIdsDifferBetweenRunsFromOneProfileAtTheSameClock) {
    // Two runs of the game given the same --clock, each from a copy of one
    // profile folder: same device, same dates, and still other packet ids.
    const auto christmas = std::chrono::sys_days(std::chrono::year(2026) / 12 / 25) + std::chrono::hours(10);
    const std::filesystem::path profile = folder / "profile";
    { Client first(profile, backend.BaseAddress()); }
    std::set<std::string> ids;
    std::vector<std::string> sessions;
    for (const char* copy : {"run-a", "run-b"}) {
        // The copies hold the same device and stored data, so a packet id built from these and the
        // clock alone would come out equal in both runs.
        std::filesystem::copy(profile, folder / copy, std::filesystem::copy_options::recursive);
        Engine::Runtime runtime;
        // Set before the client is built, so that the session and its actions take their dates
        // from this clock.
        runtime.StartClockAt(christmas);
        Client client(folder / copy, backend.BaseAddress());
        client.api->UpdatePlayerInfo();
        sessions.push_back(client.api->Session);
        for (const VDPendingAction& action : client.api->PendingActions()) {
            ids.insert(action.Id.value_or(""));
            // The queue's dates are the run's own clock, not the system's.
            EXPECT_EQ(FormatIsoTime(action.CreatedAt), "2026-12-25T10:00:00Z");
        }
    }
    EXPECT_NE(sessions[0], sessions[1]);
    // Each run queues two actions, and the set drops repeats: 4 means that no id occurs twice.
    EXPECT_EQ(ids.size(), 4u);
}
