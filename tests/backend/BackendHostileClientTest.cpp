// The server against clients that do not play by the rules: hostile bodies,
// odd framings, slow and idle sockets, requests sent back to back.
#include "BackendServerFixture.h"
#include "Sqlite.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string_view>

using namespace Pups::Backend;
using namespace BackendTest;
using nlohmann::json;
using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {
// Keeps just the status and the body of an answer; ParseAnswers reads the other headers past and
// drops them.
struct RawAnswer {
    int Status = 0;
    std::string Body;
};

// Whole answers at the front of `bytes`, in order.
std::vector<RawAnswer> ParseAnswers(const std::string& bytes) {
    // Every call parses `bytes` again from the start and keeps no state, so callers can pass a
    // buffer that is still growing. An answer that is only partly there is left out and appears in
    // a later call.
    std::vector<RawAnswer> answers;
    std::size_t at = 0;
    while (true) {
        const std::size_t headersEnd = bytes.find("\r\n\r\n", at);
        // Without a blank line the headers are still incomplete; without the status line prefix
        // the bytes are no answer. Either way, what was found so far is returned.
        if (headersEnd == std::string::npos || bytes.compare(at, 9, "HTTP/1.1 ") != 0) break;
        RawAnswer answer;
        // The prefix is 9 characters long, so the status digits start right behind it, and atoi
        // stops at the space after them.
        answer.Status = std::atoi(bytes.c_str() + at + 9);
        // An answer without a Content-Length counts as one with an empty body. That is how an
        // interim 100 answer comes out as an entry of its own.
        std::size_t length = 0;
        const std::string headers = bytes.substr(at, headersEnd - at);
        // `line` stands on the line break before a header, hence the + 2. Starting at the first
        // break skips the status line.
        for (std::size_t line = headers.find("\r\n"); line != std::string::npos;
             line = headers.find("\r\n", line + 2)) {
            static const std::string name = "content-length:";
            std::string lower = headers.substr(line + 2, name.size());
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // stoul skips the blank after the colon and stops at the end of the line.
            if (lower == name) length = std::stoul(headers.substr(line + 2 + name.size()));
        }
        const std::size_t bodyStart = headersEnd + 4;
        // The body has not fully arrived yet. With headers ending at 80 and a length of 20, the
        // body takes bytes 84 to 103 and the next answer starts at 104; with fewer than 104 bytes
        // the answer is held back.
        if (bytes.size() < bodyStart + length) break;
        answer.Body = bytes.substr(bodyStart, length);
        answers.push_back(answer);
        at = bodyStart + length;
    }
    return answers;
}

// A plain socket, for what an HTTP client library would never send.
class RawConnection {
public:
    // Connects to the loopback address at once. A failure is not thrown but left for the test to
    // ask about through Connected().
    explicit RawConnection(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // The object owns its descriptor; a copy would close the same one a second time.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    ~RawConnection() {
        if (fd_ >= 0) ::close(fd_);
    }

    bool Connected() const { return connected_; }
    bool Closed() const { return closed_; }
    const std::string& Received() const { return received_; }

    // send may take only part of the bytes, so the rest is offered again until nothing is left.
    // MSG_NOSIGNAL turns writing to a closed connection into an error, where SIGPIPE would
    // otherwise end the whole test process.
    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // Reads for up to `wait`; false once the server has closed.
    bool ReadFor(std::chrono::milliseconds wait) {
        // The end is fixed before the loop, so arriving data cannot stretch the wait. Data does
        // not shorten it either: only a close returns early, which is why the callers below read
        // in slices of 20 ms.
        const auto until = Steady::now() + wait;
        while (!closed_) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Steady::now()).count();
            if (left <= 0) break;
            pollfd entry{fd_, POLLIN, 0};
            // A timeout or an interrupted poll goes back to the loop head, where the time left
            // decides.
            if (::poll(&entry, 1, static_cast<int>(left)) <= 0) continue;
            char buffer[65536];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            // Zero is an orderly close and a negative result an error such as a reset; both count
            // as closed. What was received before stays readable.
            if (n <= 0)
                closed_ = true;
            else
                received_.append(buffer, static_cast<std::size_t>(n));
        }
        return !closed_;
    }

    // The answers received once `count` arrived, the server closed, or
    // `guard` passed.
    std::vector<RawAnswer> Answers(std::size_t count, std::chrono::milliseconds guard = 5s) {
        // May return fewer answers than `count`, or more if they came together, so the tests check
        // the size before they index. The count runs from the opening of the connection, not from
        // the last call.
        const auto until = Steady::now() + guard;
        while (ParseAnswers(received_).size() < count && !closed_ && Steady::now() < until) ReadFor(20ms);
        return ParseAnswers(received_);
    }

    // Whether the server closes the connection within `guard` (a hang guard,
    // far above the deadlines the tests set).
    bool ClosedWithin(std::chrono::milliseconds guard) {
        // Bytes that arrive during the wait are still collected, so a test can parse all the
        // answers after the close.
        const auto until = Steady::now() + guard;
        while (!closed_ && Steady::now() < until) ReadFor(20ms);
        return closed_;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    // Set by ReadFor alone: a close by the server goes unnoticed until something reads, and a
    // failed Send does not change it.
    bool closed_ = false;
    // Everything received since the connection opened; it is never trimmed.
    std::string received_;
};

// Each line in `extraHeaders` must bring its own line break. The true Content-Length is always
// added after them, so passing another one yields a request with two. The body comes last, which
// lets a test cut it off by its size.
std::string Post(const std::string& path, const std::string& body, const std::string& extraHeaders = "") {
    return "POST " + path + " HTTP/1.1\r\nHost: test\r\nContent-Type: application/json\r\n" + extraHeaders +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Sizes are written in hexadecimal and a chunk of size zero ends the body: seven bytes in chunks
// of 3 become pieces of 3, 3 and 1, then the 0. `chunk` must be above zero, or the loop would not
// advance.
std::string Chunked(const std::string& body, std::size_t chunk) {
    std::string out;
    for (std::size_t at = 0; at < body.size(); at += chunk) {
        const std::string piece = body.substr(at, chunk);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        out += size + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// Takes the body already chunked, so that a test can also hand in chunk text that Chunked would
// not produce.
std::string PostChunked(const std::string& path, const std::string& chunkedBody, const std::string& extra = "") {
    return "POST " + path + " HTTP/1.1\r\nHost: test\r\nContent-Type: application/json\r\n" + extra +
           "Transfer-Encoding: chunked\r\n\r\n" + chunkedBody;
}

// Complete without a body, so it can be put directly before or after other requests in one send.
const std::string VERSION_CHECK = "GET /api/players/client HTTP/1.1\r\nHost: test\r\n\r\n";

// Balanced and thus valid JSON: a depth of 2 gives [[]].
std::string Brackets(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A game result whose history carries an extra member nested `depth` arrays deep.
std::string ResultNested(const std::string& player, std::size_t depth) {
    // Put together as text, so `player` goes in unescaped and must hold nothing that JSON would
    // need escaped. `depth` must be at least 1, or "extra" would have no value.
    return R"({"player_id":")" + player + R"(","history":{"game_state":1,"apple":1,"golden_apple":0,"extra":)" +
           Brackets(depth) + "}}";
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class HostileClientTest : public BackendServerTest {};
} // namespace

// Depth is tried in the body itself and inside the roster, which is a string holding JSON: there
// the body is shallow, and only the text within is deep.
TEST_F(HostileClientTest, NestingBeyondTheBoundIsRefusedAndTheServerLives) {
    ServerOptions options;
    // Leaves room for the 4 MB case, so that its nesting decides the answer and not its size.
    options.MaxBodyBytes = 5 * 1024 * 1024;
    Start(options);
    struct Case {
        const char* Name;
        std::string Body;
        int Status;
    };
    // The bound is 64 levels; the body object and "history" are two of them.
    const Case cases[] = {
        {"64 levels in all", ResultNested("at-the-bound", 62), 200},
        {"65 levels in all", ResultNested("past-the-bound", 63), 400},
        {"a history 50,000 levels deep", ResultNested("deep", 50000), 400},
        {"a roster text 20,000 levels deep", json{{"player_id", "deep-roster"}, {"roster", Brackets(20000)}}.dump(),
         400},
        {"4 MB of opening brackets", std::string(4 * 1024 * 1024, '['), 400},
    };
    for (const auto& c : cases) {
        // A new client for each case, since a refused request costs the connection.
        auto client = Client();
        const auto answer = client.Post("/api/players/client/me", c.Body, "application/json");
        // No answer at all would mean that the server went down or dropped the request; stopping
        // here also keeps the empty result from being read.
        ASSERT_TRUE(answer) << c.Name << ": no answer";
        EXPECT_EQ(answer->status, c.Status) << c.Name << ": " << answer->body;
    }
    auto client = Client();
    EXPECT_EQ(client.Get("/api/players/client")->status, 200);
    // Only the case at the bound may leave a player. The refused ones must not show up as dead
    // letters either.
    const json players = store.Show(std::nullopt)["players"];
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0]["player_id"], "at-the-bound");
    EXPECT_EQ(store.Show(std::nullopt)["dead_letters"], 0);
}

TEST_F(HostileClientTest, BodyLimitHoldsForEveryFraming) {
    ServerOptions options;
    // The small body lies well below this, while the 4096 letters of the large one's name already
    // exceed it.
    options.MaxBodyBytes = 1024;
    Start(options);
    const std::string small = Body({{"player_id", "small-in-chunks"}});
    const std::string large = Body({{"player_id", "large"}, {"name", std::string(4096, 'n')}});
    struct Case {
        const char* Name;
        std::string Request;
        int Status;
    };
    // In the case of the 100 KB size line, the number after all the zeros is only hexadecimal 10,
    // a chunk of 16 bytes, so it is the line itself that passes the limit. The two 400 cases
    // contradict themselves about where the body ends: a length beside chunks, and a length of 3
    // beside the true one.
    const Case cases[] = {
        {"chunked, within the limit in 3-byte chunks", PostChunked("/api/players/session", Chunked(small, 3)), 200},
        {"chunked, 4 KB in 512-byte chunks", PostChunked("/api/players/session", Chunked(large, 512)), 413},
        {"chunked, a chunk size line of 100 KB",
         PostChunked("/api/players/session", std::string(100 * 1024, '0') + "10\r\n"), 413},
        {"Content-Length, 4 KB", Post("/api/players/session", large), 413},
        {"both Content-Length and Transfer-Encoding",
         PostChunked("/api/players/session", Chunked(small, 8), "Content-Length: 5\r\n"), 400},
        {"two Content-Lengths", Post("/api/players/session", small, "Content-Length: 3\r\n"), 400},
        {"a transfer coding other than chunked",
         "POST /api/players/session HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: gzip\r\n\r\n" + small, 501},
        {"no length at all", "POST /api/players/session HTTP/1.1\r\nHost: test\r\n\r\n" + small, 411},
    };
    for (const auto& c : cases) {
        RawConnection connection(server->Port());
        ASSERT_TRUE(connection.Connected());
        // The result is not checked: a server may refuse and close before it has taken the whole
        // request. The answer is what counts.
        connection.Send(c.Request);
        const auto answers = connection.Answers(1);
        ASSERT_EQ(answers.size(), 1u) << c.Name;
        EXPECT_EQ(answers[0].Status, c.Status) << c.Name << ": " << answers[0].Body;
        // What follows a refused body cannot be told from a next request.
        if (c.Status != 200) { EXPECT_TRUE(connection.ClosedWithin(3s)) << c.Name; }
    }
    // The one stored player shows that the 3-byte chunks were joined correctly and that no refused
    // request reached the store.
    const json players = store.Show(std::nullopt)["players"];
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0]["player_id"], "small-in-chunks");
}

TEST_F(HostileClientTest, IntegersOutsideTheirFieldAreRefusedNeverWrapped) {
    Start();
    struct Case {
        const char* Path;
        std::string Body;
        const char* Field;
    };
    // The members before the spliced ones are the same in each case, which leaves the spliced
    // value as the reason for a refusal.
    const auto history = [](const std::string& members) {
        return R"({"player_id":"p","history":{"game_state":1,"apple":1,"golden_apple":0,)" + members + "}}";
    };
    // The roster travels as a string of JSON inside JSON, so the outer object is built by the
    // library, which escapes the inner quotes.
    const auto roster = [](const std::string& link) {
        return json{{"player_id", "p"}, {"roster", R"([{"id_puppy":1,"unlocked":2,)" + link + "}]"}}.dump();
    };
    // Several values would look harmless if cut to 32 bits: 4294967298 is 2^32 + 2 and would
    // become 2, 4294967296 would become 0, and 18446744073709551615 would become -1. Others miss
    // the range by one: 2147483648 above and -2147483649 below.
    const Case cases[] = {
        {"players/client/me/unlock", R"({"player_id":"p","starter":18446744073709551615,"unlock":2})", "starter"},
        {"players/client/me/unlock", R"({"player_id":"p","starter":1,"unlock":4294967298})", "unlock"},
        {"players/client/me/unlock", R"({"player_id":"p","starter":1,"unlock":2,"paid_apples":-2147483649})",
         "paid_apples"},
        {"players/client/me", history(R"("id_puppy":18446744073709551615)"), "id_puppy"},
        {"players/client/me", history(R"("gained_exp":2147483648)"), "gained_exp"},
        // Too long even for 64 bits: the parser makes a double of it.
        {"players/client/me", history(R"("game_time":123456789012345678901234567890)"), "game_time"},
        {"players/session", roster(R"("puppy_exp":18446744073709551614)"), "puppy_exp"},
        {"players/session", roster(R"("puppy_level":-9223372036854775808)"), "puppy_level"},
        {"players/session", roster(R"("info":{"id":4294967296})"), "id"},
    };
    auto client = Client();
    for (const auto& c : cases) {
        const auto answer = client.Post("/api/" + std::string(c.Path), c.Body, "application/json");
        ASSERT_TRUE(answer) << c.Body;
        EXPECT_EQ(answer->status, 400) << c.Body;
        // The answer has to name the offending field, not just refuse.
        EXPECT_NE(answer->body.find(c.Field), std::string::npos) << answer->body;
    }
    // Checked before the valid request below, which stores the same player "p".
    EXPECT_TRUE(store.Show(std::nullopt)["players"].empty());
    EXPECT_EQ(store.Show(std::nullopt)["dead_letters"], 0);

    // The extremes of the range are kept exactly.
    const auto edge = client.Post("/api/players/session", roster(R"("puppy_exp":2147483647,"puppy_level":-2147483648)"),
                                  "application/json");
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->status, 200) << edge->body;
    const json link = store.Show(std::string("p"))["players"][0]["puppies"][0];
    EXPECT_EQ(link["puppy_exp"], 2147483647);
    EXPECT_EQ(link["puppy_level"], -2147483648LL);
}

TEST_F(HostileClientTest, PipelinedRequestsAreAllAnsweredInOrder) {
    Start();
    for (const int count : {2, 101}) {
        // All requests go out in one piece before any answer is read. The ids carry the round's
        // count, as in "p2-0" and "p101-0", so the rounds do not share players.
        std::string requests;
        for (int i = 0; i < count; ++i)
            requests += Post("/api/players/session",
                             Body({{"player_id", "p" + std::to_string(count) + "-" + std::to_string(i)}}));
        RawConnection connection(server->Port());
        ASSERT_TRUE(connection.Connected());
        connection.Send(requests);
        const auto answers = connection.Answers(static_cast<std::size_t>(count));
        ASSERT_EQ(answers.size(), static_cast<std::size_t>(count));
        // Answer i must carry the id sent in request i; a count alone would not reveal swapped
        // answers.
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(answers[static_cast<std::size_t>(i)].Status, 200);
            EXPECT_EQ(json::parse(answers[static_cast<std::size_t>(i)].Body)["player_id"],
                      "p" + std::to_string(count) + "-" + std::to_string(i));
        }
    }
}

// The server gathers an answer's writes; one that asks the client for its
// body must still go out before the server waits for that body.
TEST_F(HostileClientTest, ContinueGoesOutBeforeTheBodyIsAwaited) {
    Start();
    RawConnection connection(server->Port());
    ASSERT_TRUE(connection.Connected());
    const std::string body = Body({{"player_id", "p-continue"}});
    const std::string request = Post("/api/players/session", body, "Expect: 100-continue\r\n");
    // Post puts the body last, so cutting off its size leaves the headers with their closing blank
    // line and not one byte of the body.
    connection.Send(request.substr(0, request.size() - body.size()));
    // If the server held its 100 back, this would run into the guard and return no answers,
    // because the body is not sent until afterwards.
    const auto asked = connection.Answers(1);
    ASSERT_EQ(asked.size(), 1u) << connection.Received();
    EXPECT_EQ(asked[0].Status, 100);
    connection.Send(body);
    // Two, because the 100 from before is still in the received bytes.
    const auto answers = connection.Answers(2);
    ASSERT_EQ(answers.size(), 2u) << connection.Received();
    EXPECT_EQ(answers[1].Status, 200);
    EXPECT_EQ(json::parse(answers[1].Body)["player_id"], "p-continue");
}

TEST_F(HostileClientTest, AnAnswerOf400ClosesTheConnection) {
    Start();
    struct Case {
        const char* Name;
        std::string Requests;
        std::vector<int> Statuses;
    };
    // `Statuses` lists every answer expected before the close, so a request behind the bad one
    // must leave no entry. The last case is framed correctly and fails on content alone, 102
    // levels deep, and still ends the connection.
    const Case cases[] = {
        {"a request line that is not HTTP", "NONSENSE\r\n\r\n", {400}},
        {"a good request, then a bad one, then one never read",
         VERSION_CHECK + "NONSENSE\r\n\r\n" + VERSION_CHECK,
         {200, 400}},
        {"an HTTP version that does not exist", "GET /api/players/client HTTP/9.9\r\n\r\n" + VERSION_CHECK, {400}},
        {"a body the server refuses", Post("/api/players/client/me", ResultNested("x", 100)) + VERSION_CHECK, {400}},
    };
    for (const auto& c : cases) {
        RawConnection connection(server->Port());
        ASSERT_TRUE(connection.Connected());
        connection.Send(c.Requests);
        // Waiting for the close first means the list below is final: an answer too many would be
        // in it.
        EXPECT_TRUE(connection.ClosedWithin(3s)) << c.Name;
        std::vector<int> statuses;
        for (const auto& answer : ParseAnswers(connection.Received())) statuses.push_back(answer.Status);
        EXPECT_EQ(statuses, c.Statuses) << c.Name;
    }
}

TEST_F(HostileClientTest, SlowAndIdleConnectionsAreCutAtTheirDeadlines) {
    ServerOptions options;
    // Short enough to keep the test quick, and far below the guards of 3 and 4 seconds, so a slow
    // machine does not decide the result.
    options.Connections.HeaderTimeout = 500ms;
    options.Connections.ReadTimeout = 500ms;
    options.Connections.IdleTimeout = 300ms;
    Start(options);
    {
        SCOPED_TRACE("idle after an answer");
        RawConnection connection(server->Port());
        connection.Send(VERSION_CHECK);
        ASSERT_EQ(connection.Answers(1).size(), 1u);
        EXPECT_TRUE(connection.ClosedWithin(3s));
    }
    {
        SCOPED_TRACE("never sends a byte");
        RawConnection connection(server->Port());
        EXPECT_TRUE(connection.ClosedWithin(3s));
    }
    {
        SCOPED_TRACE("a header byte every 100 ms");
        RawConnection connection(server->Port());
        // The header line is never ended. Each byte arrives well within the read timeout of 500
        // ms, so a limit that starts anew with every byte would never fire; only one on the
        // headers as a whole cuts this client off.
        connection.Send("GET /api/players/client HTTP/1.1\r\n");
        const auto until = Steady::now() + 4s;
        // ReadFor serves as the pause between bytes and also notices the close.
        while (Steady::now() < until && connection.Send("X") && connection.ReadFor(100ms)) {}
        EXPECT_TRUE(connection.Closed());
    }
    {
        SCOPED_TRACE("a body that stops half way");
        RawConnection connection(server->Port());
        // Announces 100 bytes and sends 8. The headers are complete, so the server has a request
        // to answer, and it must say 408 before it closes.
        connection.Send("POST /api/players/session HTTP/1.1\r\nHost: test\r\nContent-Length: 100\r\n\r\n{\"player");
        const auto answers = connection.Answers(1, 3s);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].Status, 408);
        EXPECT_TRUE(connection.ClosedWithin(3s));
    }
    // After all the cut connections, an ordinary request must still get through.
    auto client = Client();
    EXPECT_EQ(client.Get("/api/players/client")->status, 200);
}

TEST_F(HostileClientTest, AThousandIdleSocketsLeaveRequestsAnswered) {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    // Both ends of every socket live in this process.
    const rlim_t needed = 2300;
    // The 1,020 sockets take two descriptors each, 2,040 in all, and the remainder is for
    // everything else the process has open. The soft limit can be raised only as far as the hard
    // one; if that is too low, the test is skipped rather than failed.
    if (files.rlim_cur < needed) {
        files.rlim_cur = std::min(needed, files.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < needed) GTEST_SKIP() << "cannot open " << needed << " files";
    Start();
    // Held by pointer because a RawConnection can be neither copied nor moved. Both vectors live
    // to the end of the test, which keeps the sockets open while the request is timed.
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 1000; ++i) {
        idle.push_back(std::make_unique<RawConnection>(server->Port()));
        ASSERT_TRUE(idle.back()->Connected());
    }
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server->Port()));
        // Stops in the middle of a header, so the server has begun a request on these that it
        // cannot finish.
        slow.back()->Send("GET /api/players/client HTTP/1.1\r\nHo");
    }
    // The bound is a hang guard: the library's own loop left such a request
    // waiting for minutes.
    auto client = Client();
    client.set_connection_timeout(5, 0);
    // The time is printed only, not compared with a bound, so a slow machine does not fail the
    // test.
    const auto started = Steady::now();
    const auto answer = client.Get("/api/players/client");
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - started);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    std::cout << "answered in " << took.count() << " ms beside 1,000 idle and 20 slow sockets\n";
}

TEST(BackendCommand, ShowCopesWithAStoredRecordNestedTooDeep) {
    TempDatabase db;
    {
        // The scope closes the store before the file is opened again below.
        BackendStore store(db.File());
        store.Apply(Endpoint::ClientMe, "", Body({{"player_id", "device-1"}, {"history", Result(1, 3, 0)}}));
        store.Apply(Endpoint::ClientMe, "", Body({{"player_id", "device-1"}, {"history", Result(2, 1, 0)}}));
    }
    {
        // As a store written before bodies were checked could hold it.
        Database raw(db.File(), false);
        // Writes straight to the table, past the checks in the store, and replaces the older of
        // the two records.
        raw.Prepare("UPDATE history SET record = ? WHERE id = (SELECT min(id) FROM history)")
            .Bind(1, R"({"game_state":1,"extra":)" + Brackets(20000) + "}")
            .Run();
    }
    std::string output;
    // Runs the real program in a process of its own, so a crash there shows up as a bad exit
    // status and does not take the tests down.
    FILE* pipe = ::popen((std::string(PUPS_BACKEND_EXE) + " show --db " + db.File()).c_str(), "r");
    ASSERT_TRUE(pipe);
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // Zero means a normal exit with code 0; a death by signal would give another value. The output
    // was read to its end first, so the program could not be stopped by a full pipe.
    EXPECT_EQ(::pclose(pipe), 0);
    // Asked not to throw, the parser returns a discarded value, and the check below can then show
    // the start of the bad output.
    const json shown = json::parse(output, nullptr, false);
    ASSERT_FALSE(shown.is_discarded()) << output.substr(0, 200);
    const json history = shown["players"][0]["history"];
    // The damaged record is still listed, marked as unreadable, and does not hide the intact one
    // after it.
    ASSERT_EQ(history.size(), 2u);
    EXPECT_TRUE(history[0].contains("unreadable")) << history[0];
    EXPECT_EQ(history[1]["game_state"], 2);
}
