/*
 * Runs HttpClient against servers on the loopback address inside the test process. An httplib
 * server parses ordinary requests and notes them in Seen; RawServer sends exact bytes or stays
 * silent; FullBacklog leaves a connection attempt unanswered. Answers to asynchronous sends arrive
 * through the main-thread dispatcher, so a test has to keep draining it, usually through Await,
 * while SendNow simply blocks. Server threads write what they saw and the test thread reads it, so
 * both take the mutex beside that data.
 */
#include "platform/http/HttpClient.h"
#include "platform/core/Async.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "Loopback.h"

#include <atomic>
#include <cctype>
#include <poll.h>
#include <thread>

using namespace Engine;
using namespace std::chrono_literals;

namespace {

/// A loopback server on a free port that answers every request with a fixed
/// reply, or holds the connection open and never answers when the reply is empty.
class RawServer {
public:
    // The listener has to exist before the thread starts, because Serve uses it at once. Listening
    // also fills in the port, so Url works as soon as the object is built.
    explicit RawServer(std::string reply) : reply(std::move(reply)) {
        listener = Testing::ListenOnLoopback(16, port);
        thread = std::thread([this] { Serve(); });
    }
    // The order matters. The flag is set first, then the shutdown wakes a blocked accept, which
    // fails and ends Serve. Only after the join may `held` be walked, since the server thread adds
    // to it without a lock.
    ~RawServer() {
        stopping = true;
        shutdown(listener, SHUT_RDWR);
        close(listener);
        thread.join();
        for (int fd : held) close(fd);
    }
    std::string Url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    /// The head of the last request answered, as received.
    std::string LastRequest() {
        std::lock_guard lock(mutex);
        return lastRequest;
    }

private:
    void Serve() {
        while (!stopping) {
            int connection = accept(listener, nullptr, nullptr);
            if (connection < 0) return;
            // The connection is kept open without being read. Closing it would give the client an
            // error at once instead of a wait.
            if (reply.empty()) {
                held.push_back(connection);
                continue;
            }
            std::string request;
            char chunk[1024];
            // Reads up to the blank line that ends the head, without waiting for a body. The
            // search covers everything received so far because the four end bytes may be split
            // between two chunks.
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = read(connection, chunk, sizeof chunk);
                if (n <= 0) break;
                request.append(chunk, static_cast<std::size_t>(n));
            }
            {
                // Stored before the reply is written, so a test that already has its answer is
                // sure to find the matching request in LastRequest.
                std::lock_guard lock(mutex);
                lastRequest = request;
            }
            ssize_t ignored = write(connection, reply.data(), reply.size());
            (void)ignored;
            // Closing also marks the end of a reply that carries no Content-Length.
            close(connection);
        }
    }

    std::string reply;
    std::mutex mutex;
    std::string lastRequest;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    // Belongs to the server thread until that thread has been joined.
    std::vector<int> held;
    std::thread thread;
};

/// A listener whose accept queue is full, so a new connection's handshake
/// goes unanswered and only the connect time-out ends it.
class FullBacklog {
public:
    FullBacklog() {
        sockaddr_in address{};
        // Even with a backlog of 0, Linux still queues a completed connection, so fillers are
        // needed to use up that place.
        listener = Testing::ListenOnLoopback(0, port, &address);
        for (int i = 0; i < 4; ++i) {
            // Non-blocking, because the fillers that find the queue full get no answer and would
            // otherwise hold up the constructor.
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            fillers.push_back(fd);
        }
        // The queue is only full once a filler's handshake has completed; until
        // then a test connection could still get in and hang on its reply.
        full = false;
        auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!full && std::chrono::steady_clock::now() < deadline) {
            std::vector<pollfd> waiting;
            for (int fd : fillers) waiting.push_back({fd, POLLOUT, 0});
            // Waits at most 100 ms a round, so the deadline above is looked at regularly even when
            // no filler makes progress.
            if (poll(waiting.data(), waiting.size(), 100) <= 0) continue;
            for (const pollfd& p : waiting) {
                // A socket also becomes writable when its connection fails. Only a pending error
                // of 0 shows that the handshake really completed.
                int error = 0;
                socklen_t length = sizeof error;
                if ((p.revents & POLLOUT) && getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
                    full = true;
            }
        }
    }
    ~FullBacklog() {
        for (int fd : fillers) close(fd);
        close(listener);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
    // Stays false when no filler got in before the deadline. A test has to check it first, since a
    // connection could then still be accepted.
    bool full = false;

private:
    int listener = -1;
    int port = 0;
    std::vector<int> fillers;
};

/// What the test server saw of the last request.
struct Seen {
    std::mutex mutex;
    std::string method, body, contentType;
    httplib::Headers headers;
    httplib::Params params;
};

class HttpClientTest : public ::testing::Test {
protected:
    // Marks the thread before any request is sent, so that completions are delivered to the thread
    // that runs the test.
    void SetUp() override {
        MainThread::MarkCurrentAsMain();
        // Each handler holds a copy of this lambda and runs it on a server thread, hence the lock.
        // Every request overwrites the previous one, so Seen describes the last recorded request
        // only.
        auto record = [this](const httplib::Request& request) {
            std::lock_guard lock(seen.mutex);
            seen.method = request.method;
            seen.body = request.body;
            seen.contentType = request.get_header_value("Content-Type");
            seen.headers = request.headers;
            seen.params = request.params;
        };
        server.Get("/hello", [record](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_content("hello there", "text/plain");
            response.set_header("X-Answer", "42");
        });
        server.Post("/echo", [record](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_content(request.body, "text/plain");
        });
        server.Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.status = std::stoi(request.matches[1]);
            // A 204 answer may not carry a body.
            if (response.status != 204) response.set_content("status body", "text/plain");
        });
        // Binding comes before the thread starts, so the port is known to Url. The wait that
        // follows makes sure the server is running before a test sends to it or TearDown stops it.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        serverThread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(1ms);
    }
    void TearDown() override {
        // Stopping makes listen_after_bind return; without it the join would wait forever.
        server.stop();
        serverThread.join();
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    /// Drains the main-thread dispatcher until the response has been delivered.
    static HttpResponse Await(const Async<HttpResponse>& pending) {
        // Nothing else drains the dispatcher during a test, so a plain wait would never see the
        // answer. The limit of 60 s turns a lost answer into a failure instead of a hang.
        auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!pending.IsDone() && std::chrono::steady_clock::now() < deadline) {
            MainThread::Drain();
            std::this_thread::sleep_for(1ms);
        }
        // An ASSERT cannot be used here because the function returns a value.
        EXPECT_TRUE(pending.IsDone()) << "no answer delivered";
        return pending.Result();
    }

    httplib::Server server;
    std::thread serverThread;
    int port = 0;
    Seen seen;
};

// Both strings are taken by value, so lowering them leaves the caller's text alone. The cast is
// needed because tolower is undefined for negative char values.
bool ContainsIgnoringCase(std::string text, std::string part) {
    for (auto* s : {&text, &part})
        for (char& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(HttpClientTest, GetSendsDefaultAndOwnHeaders) {
    HttpClient client;
    client.SetDefaultHeader("GameName", "Dungeon Pups");
    client.SetDefaultHeader("GameVersion", "0.0.1");
    // Setting a default again replaces it: the server must see "0.1.0" alone.
    client.SetDefaultHeader("GameVersion", "0.1.0");
    client.SetDefaultHeader("Replaced", "default");
    // "replaced" differs from the default "Replaced" only in case, and the request's own value
    // must win. The tab inside PacketId has to arrive unchanged.
    HttpResponse response =
        Await(client.Get(Url("/hello"), {{"PacketId", "S638712345678901234\t2"}, {"replaced", "own"}}));

    EXPECT_EQ(response.Error, "");
    EXPECT_EQ(response.StatusCode, 200);
    EXPECT_EQ(response.Reason, "OK");
    EXPECT_TRUE(response.IsSuccessStatusCode());
    EXPECT_EQ(response.Text, "hello there");
    EXPECT_EQ(response.Header("x-answer"), "42");

    std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.method, "GET");
    // Collects all values sent under a name, ignoring case, so a header sent twice shows up as two
    // elements and fails the comparison.
    auto header = [&](const std::string& name) {
        auto [first, last] = seen.headers.equal_range(name);
        std::vector<std::string> values;
        for (auto it = first; it != last; ++it) values.push_back(it->second);
        return values;
    };
    EXPECT_EQ(header("GameName"), std::vector<std::string>{"Dungeon Pups"});
    EXPECT_EQ(header("GameVersion"), std::vector<std::string>{"0.1.0"});
    EXPECT_EQ(header("PacketId"), std::vector<std::string>{"S638712345678901234\t2"});
    EXPECT_EQ(header("Replaced"), std::vector<std::string>{"own"});
}

TEST_F(HttpClientTest, HeaderWithAnEmptyValueIsStillSent) {
    // The test server drops empty headers, so read the raw request instead.
    RawServer raw("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    HttpClient client;
    client.SetDefaultHeader("GameVersion", "");
    HttpResponse response = Await(client.Get(raw.Url(), {{"PacketId", ""}}));
    EXPECT_EQ(response.StatusCode, 200);
    std::string head = raw.LastRequest();
    // The line break in front ties the match to the start of a line, and the one right after the
    // colon proves that the value is empty.
    EXPECT_NE(head.find("\r\nGameVersion:\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nPacketId:\r\n"), std::string::npos) << head;
}

TEST_F(HttpClientTest, PostsTextAndFormBodies) {
    HttpClient client;
    std::string json = R"({"player_id":"d\u00e9vice","roster":"[{\"id\":1}]"})";
    std::string large(200'000, 'x');
    struct Case {
        const char* name;
        std::function<Async<HttpResponse>()> send;
        std::string body;
        std::string contentType;
    };
    const std::vector<Case> cases = {
        {"json", [&] { return client.PostText(Url("/echo"), json, "application/json; charset=utf-8"); }, json,
         "application/json; charset=utf-8"},
        {"large text", [&] { return client.PostText(Url("/echo"), large); }, large, "text/plain; charset=utf-8"},
        {"empty text", [&] { return client.PostText(Url("/echo"), ""); }, "", "text/plain; charset=utf-8"},
        {"form",
         [&] {
             // Covers bytes that need escaping: a space becomes %20 and not "+", a real "+"
             // becomes %2B, and the two UTF-8 bytes C3 A8 are escaped one by one.
             return client.PostForm(Url("/echo"), {{"bytes", "00ff10"}, {"a b&c=d+e", "\xC3\xA8 %;/?"}});
         },
         "bytes=00ff10&a%20b%26c%3Dd%2Be=%C3%A8%20%25%3B%2F%3F", "application/x-www-form-urlencoded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpResponse response = Await(c.send());
        EXPECT_EQ(response.Error, "");
        EXPECT_EQ(response.StatusCode, 200);
        EXPECT_EQ(response.Text, c.body);
        // Taken after Await, because the handler needs the same mutex to answer. It is released at
        // the end of each round, before the next request.
        std::lock_guard lock(seen.mutex);
        EXPECT_EQ(seen.method, "POST");
        EXPECT_EQ(seen.body, c.body);
        EXPECT_EQ(seen.contentType, c.contentType);
    }
    std::lock_guard lock(seen.mutex);
    // The form was the last case sent, so its decoded fields are still in Seen.
    EXPECT_EQ(seen.params.find("a b&c=d+e")->second, "\xC3\xA8 %;/?") << "the server decodes the form as sent";
}

TEST_F(HttpClientTest, StatusCodesAndReasonsComeBackAsAnswers) {
    HttpClient client;
    struct Case {
        int code;
        const char* reason;
        bool success;
    };
    // Success covers 200 and 204 here. The 4xx and 5xx answers are not successes, yet their Error
    // stays empty, unlike a request that got no answer.
    const std::vector<Case> cases = {
        {200, "OK", true},
        {204, "No Content", true},
        {404, "Not Found", false},
        {405, "Method Not Allowed", false},
        {500, "Internal Server Error", false},
        {503, "Service Unavailable", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        HttpResponse response = Await(client.Get(Url("/status/" + std::to_string(c.code))));
        EXPECT_EQ(response.Error, "") << "a status is an answer, not an error";
        EXPECT_EQ(response.StatusCode, c.code);
        EXPECT_EQ(response.Reason, c.reason);
        EXPECT_EQ(response.IsSuccessStatusCode(), c.success);
    }
}

TEST_F(HttpClientTest, ReasonPhraseIsTheServersOwnOrTheUsualOne) {
    struct Case {
        const char* reply;
        int code;
        const char* reason;
    };
    // The first reply has an unusual code and a double space that must survive. The second has no
    // reason, so the usual one for 404 is filled in. The third has no length, and its body ends
    // when the connection closes.
    const std::vector<Case> cases = {
        {"HTTP/1.1 599 Kennel  Is Full\r\nContent-Length: 2\r\nConnection: close\r\n\r\nno", 599, "Kennel  Is Full"},
        {"HTTP/1.1 404\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 404, "Not Found"},
        {"HTTP/1.0 200 Fine\r\n\r\nbody until close", 200, "Fine"},
    };
    HttpClient client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        RawServer raw(c.reply);
        HttpResponse response = Await(client.Get(raw.Url()));
        EXPECT_EQ(response.Error, "");
        EXPECT_EQ(response.StatusCode, c.code);
        EXPECT_EQ(response.Reason, c.reason);
    }
}

TEST_F(HttpClientTest, TimeOutsAreErrorsLikeAnyOther) {
    // An empty reply makes this server accept and then say nothing, so only the total time-out can
    // end a request to it.
    RawServer silent("");
    FullBacklog unreachable;
    ASSERT_TRUE(unreachable.full) << "no filler got into the accept queue";
    HttpClient perRequest;
    HttpRequest request;
    request.Url = silent.Url("/players/client");
    request.TotalTimeout = 300ms;
    HttpClient clientWide;
    // Here the limits belong to the client and the request sets none, while the other client
    // leaves them to each request.
    clientWide.SetTimeouts(200ms, 300ms);
    struct Case {
        const char* name;
        std::function<HttpResponse()> send;
    };
    const std::vector<Case> cases = {
        {"request time-out", [&] { return Await(perRequest.Send(request)); }},
        {"client time-out", [&] { return Await(clientWide.PostText(silent.Url("/x"), "{}")); }},
        {"blocking send", [&] { return perRequest.SendNow(request); }},
        {"connect time-out",
         [&] {
             HttpRequest connect;
             connect.Url = unreachable.Url();
             connect.ConnectTimeout = 300ms;
             // Far longer than the 300 ms connect limit, and than the 60 s Await allows, so only
             // the connect time-out can make this case pass.
             connect.TotalTimeout = 600s;
             return Await(perRequest.Send(connect));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpResponse response = c.send();
        EXPECT_TRUE(response.Failed());
        EXPECT_TRUE(response.TimedOut) << response.Error;
        // Looks only for "time" in any case, so the exact wording of the message may change.
        EXPECT_TRUE(ContainsIgnoringCase(response.Error, "time")) << response.Error;
        EXPECT_EQ(response.StatusCode, 0);
        EXPECT_FALSE(response.IsSuccessStatusCode());
    }
}

TEST_F(HttpClientTest, RefusedAndInvalidRequestsAreErrors) {
    int closedPort = 0;
    int refusing = Testing::RefusingPortOnLoopback(closedPort);
    ASSERT_GE(refusing, 0);
    HttpClient client;
    auto request = [](std::string url, std::vector<HttpHeader> headers = {}, std::string method = "GET") {
        HttpRequest r;
        r.Url = std::move(url);
        r.Headers = std::move(headers);
        r.Method = std::move(method);
        return r;
    };
    struct Case {
        const char* name;
        HttpRequest request;
    };
    // The first case fails at the connection. The others must fail because of their address,
    // header or method, and all end with status 0 and without the time-out mark.
    const std::vector<Case> cases = {
        {"nobody listening", request("http://127.0.0.1:" + std::to_string(closedPort) + "/")},
        {"file scheme", request("file:///etc/passwd")},
        {"empty address", request("")},
        {"header value with a line break", request(Url("/hello"), {{"PacketId", "1\r\nX-Injected: yes"}})},
        {"header name with a colon", request(Url("/hello"), {{"A:B", "c"}})},
        {"method with a line break", request(Url("/hello"), {}, "GET /x HTTP/1.1\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpResponse response = Await(client.Send(c.request));
        EXPECT_TRUE(response.Failed());
        EXPECT_FALSE(response.TimedOut);
        EXPECT_EQ(response.StatusCode, 0);
    }
    close(refusing);
    std::lock_guard lock(seen.mutex);
    // Had the line break in the PacketId value been sent as it stands, the server would have read
    // a separate X-Injected header.
    EXPECT_EQ(seen.headers.count("X-Injected"), 0u);
}

TEST_F(HttpClientTest, CompletionRunsOnTheMainThreadFromTheDispatcher) {
    HttpClient client;
    bool draining = false;
    bool ran = false;
    std::thread::id ranOn;
    bool ranWhileDraining = false;
    auto pending = client.Get(Url("/hello"));
    // Attached after the request has started, yet the answer cannot slip past: delivery needs a
    // Drain on this thread, and none has run yet.
    pending.Then([&](const HttpResponse& response) {
        ran = true;
        ranOn = std::this_thread::get_id();
        ranWhileDraining = draining;
        EXPECT_EQ(response.Text, "hello there");
    });
    auto deadline = std::chrono::steady_clock::now() + 60s;
    // Await is not used because the flag must be true only during Drain. The callback copies it,
    // which shows whether it ran from inside the dispatcher.
    while (!ran && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
        draining = true;
        MainThread::Drain();
        draining = false;
    }
    ASSERT_TRUE(ran);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(ranWhileDraining);
}

TEST_F(HttpClientTest, AHangingTransferDoesNotHoldOthersUpAndEndsWhenTheClientGoes) {
    RawServer silent("");
    auto client = std::make_unique<HttpClient>();
    HttpRequest hanging;
    hanging.Url = silent.Url();
    // Longer than the 60 s Await allows, so only the client's destruction can end this transfer
    // within the test.
    hanging.TotalTimeout = 600s;
    auto stuck = client->Send(hanging);
    // Sent through the same client while the first transfer hangs, so one waiting request must not
    // block the next.
    HttpResponse quick = Await(client->Get(Url("/hello")));
    EXPECT_EQ(quick.StatusCode, 200);
    EXPECT_FALSE(stuck.IsDone());
    // Destroying the client ends the open transfer. Its answer still comes through the dispatcher,
    // so `stuck` must outlive the client and be awaited afterwards.
    client.reset();
    HttpResponse cancelled = Await(stuck);
    EXPECT_EQ(cancelled.Error, "cancelled");
}

TEST(HttpFormTest, EncodesNamesAndValues) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> fields;
        const char* encoded;
    };
    // No fields give an empty string, and an empty name or value keeps its "=", as in "a=&=b".
    // Letters, digits and "-_.~" pass unchanged; the other bytes become "%" and two upper-case hex
    // digits, so a line feed gives %0A.
    const std::vector<Case> cases = {
        {{}, ""},
        {{{"bytes", "0a1b"}}, "bytes=0a1b"},
        {{{"a", ""}, {"", "b"}}, "a=&=b"},
        {{{"k", "x y+z&w=v"}}, "k=x%20y%2Bz%26w%3Dv"},
        {{{"safe", "AZaz09-_.~"}}, "safe=AZaz09-_.~"},
        {{{"nl", "\r\n\t"}}, "nl=%0D%0A%09"},
    };
    for (const auto& c : cases) EXPECT_EQ(HttpClient::FormEncode(c.fields), c.encoded);
}
