#pragma once

#include "platform/core/Async.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

struct HttpHeader {
    std::string Name;
    std::string Value;
};

struct HttpRequest {
    /// "GET", "POST", or any other method name.
    std::string Method = "GET";
    /// An http:// or https:// address; other schemes are refused.
    std::string Url;
    /// Sent after the client's default headers; a name given here replaces a
    /// default of the same name. Names and values may not hold CR or LF.
    std::vector<HttpHeader> Headers;
    std::string Body;
    /// The Content-Type of the body; empty sends none.
    std::string ContentType;
    /// Unset takes the client's setting.
    std::optional<std::chrono::milliseconds> ConnectTimeout;
    std::optional<std::chrono::milliseconds> TotalTimeout;
};

struct HttpResponse {
    /// 0 when no answer arrived.
    int StatusCode = 0;
    /// The reason phrase of the status line ("Not Found"); the usual phrase
    /// for the code when the server sent none (HTTP/2 never does).
    std::string Reason;
    std::string Text;
    std::vector<HttpHeader> Headers;
    /// Why the request failed (no connection, time-out, refused address...);
    /// empty when an answer arrived, whatever its status.
    std::string Error;
    /// The failure was the connect or the total time-out.
    bool TimedOut = false;

    bool Failed() const { return !Error.empty(); }
    /// An answer with a 2xx status.
    bool IsSuccessStatusCode() const { return !Failed() && StatusCode >= 200 && StatusCode <= 299; }
    /// The first header of that name (case-insensitive), or empty.
    std::string Header(std::string_view name) const;
};

/// An HTTP client on libcurl. Transfers run on the client's own worker thread
/// (several at once); each Send returns an Async that completes on that thread
/// and whose continuations run on the main thread, from the frame loop's
/// dispatcher. A failed request is not an Async failure: the Async always
/// yields a response, and the response's Error says what went wrong. Every
/// request has a connect and a total time-out; reaching either is an error
/// like any other. Redirects are not followed.
class HttpClient {
public:
    static constexpr std::chrono::milliseconds DEFAULT_CONNECT_TIMEOUT{10'000};
    static constexpr std::chrono::milliseconds DEFAULT_TOTAL_TIMEOUT{30'000};

    HttpClient();
    /// Stops the worker; transfers still running end with the error "cancelled".
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Sent with every request; setting a name again replaces its value.
    void SetDefaultHeader(std::string name, std::string value);
    void SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);

    Async<HttpResponse> Send(HttpRequest request);
    Async<HttpResponse> Get(std::string url, std::vector<HttpHeader> headers = {});
    Async<HttpResponse> PostText(std::string url, std::string body,
                                 std::string contentType = "text/plain; charset=utf-8",
                                 std::vector<HttpHeader> headers = {});
    /// A web form post: the fields url-encoded as application/x-www-form-urlencoded.
    Async<HttpResponse> PostForm(std::string url, const std::vector<std::pair<std::string, std::string>>& fields,
                                 std::vector<HttpHeader> headers = {});

    /// Runs the request on the calling thread and waits for it; for tools and
    /// worker threads, never the main thread of the game.
    HttpResponse SendNow(HttpRequest request) const;

    /// Transfers of every client sent and not yet ended.
    static int TransfersInFlight();
    /// Waits until no transfer of any client is in flight (their answers are
    /// then posted to the main thread), or `limit` has passed: false then.
    /// A headless frame ends here, so a run against a local backend sees each
    /// answer at the same frame every time.
    static bool WaitForTransfersInFlight(std::chrono::milliseconds limit);

    /// "a=1&b=x%20y": names and values percent-encoded.
    static std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields);

private:
    struct Worker;
    HttpRequest Prepare(HttpRequest request) const;

    mutable std::mutex settingsMutex;
    std::vector<HttpHeader> defaultHeaders;
    std::chrono::milliseconds connectTimeout = DEFAULT_CONNECT_TIMEOUT;
    std::chrono::milliseconds totalTimeout = DEFAULT_TOTAL_TIMEOUT;
    std::unique_ptr<Worker> worker;
};

} // namespace Engine
