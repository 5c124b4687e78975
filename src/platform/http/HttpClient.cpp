/*
 * Sends HTTP requests through libcurl, either on a worker thread with an Async result or on the
 * caller's own thread. Both ways fill in the client's defaults with Prepare, let a Transfer check
 * the request and set up its handle, and turn the outcome into a response with Finish. Send queues
 * the transfer for the client's Worker, which is started by the first request that passes the
 * checks. A count shared by all clients covers queued and running transfers, so a frame can wait
 * for their answers. Destroying a client answers its unfinished transfers with the error
 * "cancelled".
 */
#include "platform/http/HttpClient.h"

#include "platform/core/Log.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <map>
#include <thread>

namespace Engine {

namespace {

// Each client's constructor calls this; call_once keeps the global set-up to one run even when
// clients are made on several threads.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        if ((info->features & CURL_VERSION_ASYNCHDNS) == 0) {
            Log::Warning("libcurl has no threaded resolver: name look-ups may outlast the connect time-out");
        }
    });
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters of b as a has. The
    // casts matter too: tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A line break inside a header or method would end its line early and let the rest pass as another
// header.
bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Returns a view into the caller's text, so the result lives no longer than that text. Line ends
// are cut from the back only, where libcurl's header lines carry them.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// Supplies the reason when the status line has none, as in HTTP/2. A code outside the table gives
// an empty text.
std::string StandardReason(int code) {
    static const std::map<int, const char*> reasons = {
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {204, "No Content"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {304, "Not Modified"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {413, "Payload Too Large"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    };
    auto it = reasons.find(code);
    return it != reasons.end() ? it->second : "";
}

// Counted across clients: a frame waits for all of them.
struct InFlight {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;

    void Begin() {
        std::lock_guard lock(mutex);
        ++count;
    }
    // After the answer is posted, so a waiter that wakes finds it queued.
    void End() {
        {
            std::lock_guard lock(mutex);
            --count;
        }
        // Notified after the lock is released, so a woken waiter does not block on it straight
        // away.
        ended.notify_all();
    }
};

InFlight& TransfersInFlightNow() {
    static InFlight inFlight;
    return inFlight;
}

/// One request with everything libcurl reads or writes while it runs.
struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpRequest request;
    HttpResponse response;
    char errorText[CURL_ERROR_SIZE] = {};
    Async<HttpResponse> result;

    ~Transfer() {
        // The handle goes first, as it still refers to the header list.
        if (easy != nullptr) curl_easy_cleanup(easy);
        if (headerList != nullptr) curl_slist_free_all(headerList);
    }

    // libcurl may deliver the body in many pieces, so each is appended. Returning anything but the
    // full size would make it abort the transfer.
    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        static_cast<Transfer*>(self)->response.Text.append(data, size * count);
        return size * count;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        auto& response = static_cast<Transfer*>(self)->response;
        // libcurl passes header lines without a terminating zero, so the length has to come from
        // size and count.
        std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) {
            // A new status line (after a 100 Continue, say): what came before is not this answer's.
            response.Headers.clear();
            response.Reason.clear();
            // For "HTTP/1.1 404 Not Found" the rest is "404 Not Found" and the reason "Not Found".
            // For "HTTP/2 200" no space follows the code, so the reason stays empty for Finish to
            // fill. The min covers a line without a space, where find returns npos and substr
            // would throw.
            std::string_view rest = line.substr(std::min(line.find(' '), line.size()));
            rest = Trim(rest);
            std::size_t afterCode = rest.find(' ');
            if (afterCode != std::string_view::npos) response.Reason = std::string(Trim(rest.substr(afterCode)));
        } else if (std::size_t colon = line.find(':'); colon != std::string_view::npos) {
            response.Headers.push_back(
                {std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1)))});
        }
        return size * count;
    }

    /// Sets the easy handle up; returns false (with the response's Error set) for a request that must not be sent.
    bool Setup() {
        // Checked before a handle exists, so a refused request costs nothing and reaches no
        // network. A colon in a name is refused because it would move the split between name and
        // value.
        for (const auto& header : request.Headers) {
            if (header.Name.empty() || HasLineBreak(header.Name) || HasLineBreak(header.Value) ||
                header.Name.find(':') != std::string::npos) {
                response.Error = "invalid header \"" + header.Name + "\"";
                return false;
            }
        }
        if (HasLineBreak(request.Method) || request.Method.empty()) {
            response.Error = "invalid method";
            return false;
        }
        easy = curl_easy_init();
        if (easy == nullptr) {
            response.Error = "cannot create a transfer";
            return false;
        }
        curl_easy_setopt(easy, CURLOPT_URL, request.Url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Transfers run on worker threads: libcurl must not use signals (for
        // its resolver time-out), and its threaded resolver obeys the time-outs.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Both time-outs are dereferenced unchecked: Prepare must have filled them in first.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.ConnectTimeout->count()));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.TotalTimeout->count()));
        // Redirects are not followed; the caller gets the 3xx answer itself, with its Location
        // header.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);

        if (request.Method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else {
            // Other methods replace just the method name. With a body, such as a PUT with JSON,
            // they are then sent like a POST under that name; a GET's body is ignored.
            if (request.Method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
            if (request.Method == "POST" || !request.Body.empty()) {
                curl_easy_setopt(easy, CURLOPT_POST, 1L);
                // The size is given explicitly because a body may contain zero bytes. libcurl does
                // not copy POSTFIELDS data, so request.Body must stay unchanged while the transfer
                // runs.
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.Body.data());
            }
        }

        std::vector<std::string> lines;
        if (!request.ContentType.empty()) lines.push_back("Content-Type: " + request.ContentType);
        // Without this libcurl waits for a "100 Continue" before larger bodies.
        lines.push_back("Expect:");
        for (const auto& header : request.Headers) {
            // "Name;" is libcurl's way of sending a header with an empty value.
            lines.push_back(header.Value.empty() ? header.Name + ";" : header.Name + ": " + header.Value);
        }
        for (const auto& line : lines) {
            // On failure curl_slist_append returns null and leaves the old list alone; keeping
            // headerList until then lets the destructor free it. The list holds copies of the
            // strings, so the lines may go out of scope.
            curl_slist* grown = curl_slist_append(headerList, line.c_str());
            if (grown == nullptr) {
                response.Error = "out of memory";
                return false;
            }
            headerList = grown;
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
        return true;
    }

    // Turns libcurl's result into the response's fields. A failed transfer has status 0 even if a
    // status line had arrived, while an HTTP error such as 404 is a completed transfer with an
    // empty Error.
    void Finish(CURLcode code) {
        if (code != CURLE_OK) {
            // The error buffer has the more precise text but may be left empty, in which case the
            // general text for the code is used.
            response.Error = errorText[0] != '\0' ? std::string(errorText) : curl_easy_strerror(code);
            response.TimedOut = code == CURLE_OPERATION_TIMEDOUT;
            response.StatusCode = 0;
            return;
        }
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        response.StatusCode = static_cast<int>(status);
        if (response.Reason.empty()) response.Reason = StandardReason(response.StatusCode);
    }
};

} // namespace

// The first match wins when a header is repeated. A missing header and one with an empty value
// both give an empty string.
std::string HttpResponse::Header(std::string_view name) const {
    for (const auto& header : Headers) {
        if (EqualsIgnoringCase(header.Name, name)) return header.Value;
    }
    return {};
}

/// The thread that runs every transfer of one client through a libcurl multi handle.
struct HttpClient::Worker {
    CURLM* multi = nullptr;
    std::mutex mutex;
    std::vector<std::unique_ptr<Transfer>> incoming;
    bool stopping = false;
    std::thread thread;

    Worker() {
        multi = curl_multi_init();
        // Started last, when the multi handle and the queue it uses already exist.
        thread = std::thread([this] { Run(); });
    }

    ~Worker() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        // Cuts short the poll the thread may be sleeping in. The multi handle may be cleaned up
        // only after the join, because Run uses it until it returns.
        curl_multi_wakeup(multi);
        thread.join();
        curl_multi_cleanup(multi);
    }

    // Callable from any thread: only the queue is touched here, and Run adds the handle to libcurl
    // on its own thread.
    void Add(std::unique_ptr<Transfer> transfer) {
        {
            std::lock_guard lock(mutex);
            incoming.push_back(std::move(transfer));
        }
        curl_multi_wakeup(multi);
    }

    void Run() {
        // Owns the transfers libcurl is working on, keyed by easy handle so that a completion
        // message leads back to its Transfer.
        std::map<CURL*, std::unique_ptr<Transfer>> running;
        for (;;) {
            std::vector<std::unique_ptr<Transfer>> added;
            bool stop = false;
            {
                std::lock_guard lock(mutex);
                // Queue and stop flag are read under one lock. Transfers queued before the stop
                // still move to the running map, so they get an answer below and do not vanish
                // with their results unset.
                added.swap(incoming);
                stop = stopping;
            }
            for (auto& transfer : added) {
                CURL* easy = transfer->easy;
                curl_multi_add_handle(multi, easy);
                running.emplace(easy, std::move(transfer));
            }
            if (stop) break;

            int active = 0;
            // Does what can be done without waiting; the waiting is left to the poll at the end of
            // the round.
            curl_multi_perform(multi, &active);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                auto it = running.find(message->easy_handle);
                if (it == running.end()) continue;
                std::unique_ptr<Transfer> done = std::move(it->second);
                running.erase(it);
                curl_multi_remove_handle(multi, done->easy);
                done->Finish(message->data.result);
                done->result.SetResult(std::move(done->response));
                TransfersInFlightNow().End();
            }
            // Sleeps until a socket is ready, a libcurl timer is due, a wake-up comes or a second
            // has passed. A wake-up sent before the poll begins makes it return at once, so an Add
            // just after the swap is not left waiting.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (auto& [easy, transfer] : running) {
            curl_multi_remove_handle(multi, easy);
            // Drops whatever had arrived, so a cancelled answer never carries half a body or a
            // status.
            transfer->response = HttpResponse{};
            transfer->response.Error = "cancelled";
            transfer->result.SetResult(std::move(transfer->response));
            TransfersInFlightNow().End();
        }
    }
};

HttpClient::HttpClient() { InitCurlOnce(); }

// Defined here, where Worker is a complete type and can be destroyed. This blocks until the worker
// thread has answered its transfers and ended.
HttpClient::~HttpClient() = default;

// Names match in any letter case, so setting "accept" after "Accept" changes the one entry and
// keeps its first spelling. Requests already prepared keep the old value.
void HttpClient::SetDefaultHeader(std::string name, std::string value) {
    std::lock_guard lock(settingsMutex);
    for (auto& header : defaultHeaders) {
        if (EqualsIgnoringCase(header.Name, name)) {
            header.Value = std::move(value);
            return;
        }
    }
    defaultHeaders.push_back({std::move(name), std::move(value)});
}

void HttpClient::SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total) {
    std::lock_guard lock(settingsMutex);
    connectTimeout = connect;
    totalTimeout = total;
}

// A request's own header replaces the default of that name: with a default "Accept", a request
// carrying "accept" sends just its own. Headers repeated within the request are all kept, after
// the defaults.
HttpRequest HttpClient::Prepare(HttpRequest request) const {
    std::lock_guard lock(settingsMutex);
    std::vector<HttpHeader> headers;
    for (const auto& fallback : defaultHeaders) {
        bool replaced = std::any_of(request.Headers.begin(), request.Headers.end(),
                                    [&](const HttpHeader& own) { return EqualsIgnoringCase(own.Name, fallback.Name); });
        if (!replaced) headers.push_back(fallback);
    }
    headers.insert(headers.end(), std::make_move_iterator(request.Headers.begin()),
                   std::make_move_iterator(request.Headers.end()));
    request.Headers = std::move(headers);
    if (!request.ConnectTimeout) request.ConnectTimeout = connectTimeout;
    if (!request.TotalTimeout) request.TotalTimeout = totalTimeout;
    return request;
}

Async<HttpResponse> HttpClient::Send(HttpRequest request) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = Prepare(std::move(request));
    // Shares its state with the transfer's copy. It is taken now because the worker may finish and
    // delete the transfer before Send returns.
    Async<HttpResponse> result = transfer->result;
    // A request that fails the checks is answered at once, without starting a worker or being
    // counted.
    if (!transfer->Setup()) {
        result.SetResult(std::move(transfer->response));
        return result;
    }
    {
        // Two threads sending the first request together must not each make a worker.
        std::lock_guard lock(settingsMutex);
        if (!worker) worker = std::make_unique<Worker>();
    }
    // Counted before it is queued: the worker could otherwise end the transfer first, taking the
    // count to -1.
    TransfersInFlightNow().Begin();
    worker->Add(std::move(transfer));
    return result;
}

int HttpClient::TransfersInFlight() {
    InFlight& inFlight = TransfersInFlightNow();
    std::lock_guard lock(inFlight.mutex);
    return inFlight.count;
}

bool HttpClient::WaitForTransfersInFlight(std::chrono::milliseconds limit) {
    InFlight& inFlight = TransfersInFlightNow();
    std::unique_lock lock(inFlight.mutex);
    // Returns true at once when nothing is running, and false if the limit passes with transfers
    // left. Those run on; giving up does not cancel them.
    return inFlight.ended.wait_for(lock, limit, [&] { return inFlight.count == 0; });
}

Async<HttpResponse> HttpClient::Get(std::string url, std::vector<HttpHeader> headers) {
    HttpRequest request;
    request.Url = std::move(url);
    request.Headers = std::move(headers);
    return Send(std::move(request));
}

Async<HttpResponse> HttpClient::PostText(std::string url, std::string body, std::string contentType,
                                         std::vector<HttpHeader> headers) {
    HttpRequest request;
    request.Method = "POST";
    request.Url = std::move(url);
    request.Body = std::move(body);
    request.ContentType = std::move(contentType);
    request.Headers = std::move(headers);
    return Send(std::move(request));
}

Async<HttpResponse> HttpClient::PostForm(std::string url,
                                         const std::vector<std::pair<std::string, std::string>>& fields,
                                         std::vector<HttpHeader> headers) {
    return PostText(std::move(url), FormEncode(fields), "application/x-www-form-urlencoded", std::move(headers));
}

// Blocks the calling thread for up to the total time-out. It bypasses the worker, so
// TransfersInFlight does not count it.
HttpResponse HttpClient::SendNow(HttpRequest request) const {
    Transfer transfer;
    transfer.request = Prepare(std::move(request));
    if (!transfer.Setup()) return std::move(transfer.response);
    transfer.Finish(curl_easy_perform(transfer.easy));
    return std::move(transfer.response);
}

std::string HttpClient::FormEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
    auto escape = [](const std::string& text) {
        std::string out;
        for (unsigned char c : text) {
            // Letters, digits and these four marks pass as they are; other bytes become a percent
            // sign and two hex digits. A space gives "%20", not "+", and a UTF-8 character is
            // escaped byte by byte.
            if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
                out += static_cast<char>(c);
            } else {
                static const char* digits = "0123456789ABCDEF";
                out += '%';
                out += digits[c >> 4];
                out += digits[c & 15];
            }
        }
        return out;
    };
    std::string encoded;
    for (const auto& [name, value] : fields) {
        // Even a pair with an empty name and value adds "=", so an empty text here means the first
        // pair. The fields {"q", "a&b"} and {"n", "1"} give "q=a%26b&n=1".
        if (!encoded.empty()) encoded += '&';
        encoded += escape(name) + "=" + escape(value);
    }
    return encoded;
}

} // namespace Engine
