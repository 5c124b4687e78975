/*
 * Answers the backend's HTTP requests and passes their data to a BackendStore. The constructor
 * wires the handlers: pre-routing checks the framing and may inject a fault, GET goes straight to
 * Handle, POST goes through ReadBody first, and exceptions become 500 or 503. LogRequest then
 * writes a line with the status and duration. Bind must succeed before Run; Start does both, with
 * Run on a thread of its own, and Stop ends it and flushes the log. The fault plan and the Log
 * callback are shared between worker threads, each under its own mutex.
 */
#include "BackendServer.h"

#include "RequestCheck.h"
#include "Version.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace Pups::Backend {
namespace {
using Steady = std::chrono::steady_clock;
// httplib serves a request on one worker thread from the pre-routing
// handler to the logger, so the start time can live here.
thread_local Steady::time_point requestStart{};

// Header values come from outside: keep control characters out of the log.
std::string Printable(const std::string& text) {
    // A line break inside a value would otherwise split a log entry in two. Bytes from 0x80 up
    // pass unchanged; without the unsigned cast they could count as negative and so as below 0x20.
    std::string out;
    for (const char c : text) {
        if (c == '\t')
            out += "\\t";
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            out += '?';
        else
            out += c;
    }
    return out;
}

// Gives 0 to 15, or -1 for any other character, which DecodeHex treats as failure.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The connection is closed after the answer because body bytes left unread would otherwise be
// taken for the next request.
void Refuse(httplib::Response& response, int status, const std::string& why) {
    response.status = status;
    response.set_content(why, "text/plain");
    ConnectionServer::CloseAfterAnswer(response);
}

// Framing beside the content: chunk sizes, multipart headers.
std::size_t FramedBodyBound(std::size_t content) { return content + content / 2 + 64 * 1024; }
} // namespace

// Two digits make one byte: "4a" gives 4 * 16 + 10 = 74. An odd length or a character that is no
// digit fails as a whole, while empty text succeeds and gives an empty string.
std::optional<std::string> DecodeHex(const std::string& text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

// Without a Log callback a RequestLog is made; with one, log_ stays null and WriteLog uses the
// callback. Members are initialised in the order the class declares them, so options_ must be
// declared before log_ and faults_, which read it.
BackendServer::BackendServer(BackendStore& store, ServerOptions options)
    : store_(store),
      options_(std::move(options)),
      log_(options_.Log ? nullptr : std::make_unique<RequestLog>(nullptr)),
      faults_(options_.Faults) {
    // The connection counts framing as well as content, so it gets a looser bound: 1,000,000 bytes
    // of content allow 1,000,000 + 500,000 + 65,536 = 1,565,536. This has to be set before the
    // ConnectionServer is built from the options.
    options_.Connections.MaxBodyBytes = FramedBodyBound(options_.MaxBodyBytes);
    server_ = std::make_unique<ConnectionServer>(options_.Connections);
    server_->set_payload_max_length(options_.MaxBodyBytes);
    server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        // Set before anything can refuse the request, so refused requests are timed in the log
        // too.
        requestStart = Steady::now();
        // Framing is judged before faults, so a badly framed request gets its own answer and does
        // not use up a planned fault.
        if (RefuseFraming(request, response)) return httplib::Server::HandlerResponse::Handled;
        if (!InjectFault(RelativePath(request.path), response)) return httplib::Server::HandlerResponse::Unhandled;
        // The body of a fault answer is never read.
        if (request.has_header("Content-Length") || request.has_header("Transfer-Encoding"))
            ConnectionServer::CloseAfterAnswer(response);
        return httplib::Server::HandlerResponse::Handled;
    });
    server_->Get(".*",
                 [this](const httplib::Request& request, httplib::Response& response) { Handle(request, response); });
    // The body is read here rather than by the library, which bounds only a
    // body sent with a Content-Length.
    server_->Post(".*", [this](const httplib::Request& request, httplib::Response& response,
                               const httplib::ContentReader& reader) {
        // The library's request is const, so the body and form fields are gathered in a copy that
        // Handle can read like a parsed request. If ReadBody fails, it has already written the
        // answer.
        httplib::Request complete = request;
        if (ReadBody(request, response, reader, complete)) Handle(complete, response);
    });
    server_->set_exception_handler(
        [this](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
            std::string what = "unknown error";
            // The database went away: the client sends the packet again later.
            bool unavailable = false;
            // Rethrowing is how the type behind the exception_ptr is found. StorageUnavailable is
            // caught ahead of the general handler so that it keeps its 503.
            try {
                std::rethrow_exception(error);
            } catch (const StorageUnavailable& e) {
                what = e.what();
                unavailable = true;
            } catch (const std::exception& e) { what = e.what(); } catch (...) {
            }
            response.status = unavailable ? 503 : 500;
            // The client gets a fixed text; the exception's own message goes to the log.
            response.set_content(unavailable ? "database unavailable" : "internal error", "text/plain");
            WriteLog("error: " + Printable(what));
        });
    server_->set_logger(
        [this](const httplib::Request& request, const httplib::Response& response) { LogRequest(request, response); });
}

// Ends the thread before the members it uses are destroyed. Destroying a std::thread that is still
// joinable would terminate the program.
BackendServer::~BackendServer() { Stop(); }

// Port 0 lets the system choose a free port, and port_ then holds the real one. bind_to_port
// reports only success or failure, so its result is mapped to the port or -1 and both ways can be
// judged by port_ > 0.
bool BackendServer::Bind() {
    if (options_.Port == 0)
        port_ = server_->bind_to_any_port(options_.Host);
    else
        port_ = server_->bind_to_port(options_.Host, options_.Port) ? options_.Port : -1;
    if (port_ > 0) server_->DeepenBacklog();
    return port_ > 0;
}

std::string BackendServer::Exchange(const std::string& input) { return server_->Exchange(input); }

// Returns true when a refusal has been written and the request must go no further. The order of
// the tests matters: once double framing and repeated lengths are out, what remains is chunked, no
// length, or exactly one length.
bool BackendServer::RefuseFraming(const httplib::Request& request, httplib::Response& response) {
    const bool chunked = request.has_header("Transfer-Encoding");
    const std::size_t lengths = request.get_header_value_count("Content-Length");
    // Two framings, or two lengths, let a proxy and this server disagree on
    // where the next request starts.
    if (chunked && lengths > 0) {
        Refuse(response, 400, "both Content-Length and Transfer-Encoding");
        return true;
    }
    if (lengths > 1) {
        Refuse(response, 400, "more than one Content-Length");
        return true;
    }
    if (chunked) {
        // The name is compared without regard to case. A list such as "gzip, chunked" is refused,
        // and so is a repeated header.
        if (request.get_header_value_count("Transfer-Encoding") != 1 ||
            strcasecmp(request.get_header_value("Transfer-Encoding").c_str(), "chunked") != 0) {
            Refuse(response, 501, "only the chunked transfer coding is understood");
            return true;
        }
        // A chunked body announces no size, so its limit is left to ReadBody.
        return false;
    }
    if (lengths == 0) {
        // Without a length the library would read until the client closes.
        if (request.method == "POST") {
            Refuse(response, 411, "a body needs a Content-Length");
            return true;
        }
        return false;
    }
    const std::string length = request.get_header_value("Content-Length");
    // Nineteen digits always fit in 64 bits, as 9999999999999999999 is below 18446744073709551615,
    // so stoull below cannot throw. The digit test also rejects a leading sign or space, which
    // stoull would accept.
    if (length.empty() || length.size() > 19 || length.find_first_not_of("0123456789") != std::string::npos) {
        Refuse(response, 400, "Content-Length is not a number");
        return true;
    }
    if (std::stoull(length) > options_.MaxBodyBytes) {
        // Refused before reading, so the body is never taken in.
        Refuse(response, 413, "the body is larger than " + std::to_string(options_.MaxBodyBytes) + " bytes");
        return true;
    }
    return false;
}

// Fills complete with the body and returns true, or writes a refusal and returns false. The count
// runs over the contents of all parts together, so many small parts cannot add up past the limit;
// part headers are not counted here.
bool BackendServer::ReadBody(const httplib::Request& request, httplib::Response& response,
                             const httplib::ContentReader& reader, httplib::Request& complete) {
    std::size_t received = 0;
    bool tooLarge = false;
    const auto append = [&](std::string& into, const char* data, std::size_t size) {
        // Counting comes before appending, so the piece that crosses the limit is not stored. With
        // a limit of 10, pieces of 6 and 4 pass, and one more byte sets tooLarge and returns false
        // to stop the reader.
        received += size;
        if (received > options_.MaxBodyBytes) {
            tooLarge = true;
            return false;
        }
        into.append(data, size);
        return true;
    };
    bool read = false;
    if (request.is_multipart_form_data()) {
        // The part now being received; end() means that no part header has come yet. Content
        // arrives in pieces after its header, so the iterator has to be kept between the two
        // callbacks.
        httplib::MultipartFormDataMap::iterator part = complete.files.end();
        read = reader(
            [&](const httplib::MultipartFormData& header) {
                part = complete.files.emplace(header.name, header);
                return true;
            },
            [&](const char* data, std::size_t size) {
                return part != complete.files.end() && append(part->second.content, data, size);
            });
    } else {
        read = reader([&](const char* data, std::size_t size) { return append(complete.body, data, size); });
        // With a content reader the form fields are not parsed by the library, so it is done here.
        // rfind from position 0 is a starts-with test, which also accepts a type followed by a
        // charset.
        if (read && request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
            httplib::detail::parse_query_text(complete.body, complete.params);
    }
    if (read) return true;
    // The reader reports only that it failed, so the cause is worked out from the flags: either
    // size limit gives 413, a timeout 408, and the rest 400.
    if (tooLarge || ConnectionServer::RequestOverLimit())
        Refuse(response, 413, "the body is larger than " + std::to_string(options_.MaxBodyBytes) + " bytes");
    else if (ConnectionServer::RequestTimedOut())
        Refuse(response, 408, "the body did not arrive in time");
    else
        Refuse(response, 400, "the body could not be read");
    return false;
}

// Blocks until the server stops, then flushes the lines of the last requests. It needs an earlier
// Bind that succeeded.
void BackendServer::Run() {
    server_->listen_after_bind();
    if (log_) log_->Flush();
}

bool BackendServer::Start() {
    if (!Bind()) return false;
    // The flag is shared with the thread, which sets it when Run returns. That can be long after
    // Start has returned, so a plain local would be gone by then.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([this, ended] {
        Run();
        ended->store(true);
    });
    // A stop() that comes before the listen loop runs is a no-op for the
    // server, which would then listen for ever: hand out a server only
    // once it is really running.
    while (!server_->is_running()) {
        // Listening ended before it was seen to run; without this test the loop would wait for
        // ever. The join leaves thread_ free for another Start.
        if (ended->load()) {
            thread_.join();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The joinable test lets this run twice, as when a caller stops the server and the destructor
// follows. The flush comes after the join so that it includes what the thread's last requests
// logged.
void BackendServer::Stop() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
    if (log_) log_->Flush();
}

// The count restarts with the new plan, and both change under one lock so that no request pairs
// the new plan with the old count.
void BackendServer::SetFaults(const FaultPlan& faults) {
    std::lock_guard lock(faultMutex_);
    faults_ = faults;
    faultsGiven_ = 0;
}

// Strips the base path or, failing that, one leading slash. With the base "/api/", both
// "/api/health" and "/health" give "health"; Handle tells them apart with underBase.
std::string BackendServer::RelativePath(const std::string& path) const {
    if (path.compare(0, options_.BasePath.size(), options_.BasePath) == 0) return path.substr(options_.BasePath.size());
    return path.empty() || path[0] != '/' ? path : path.substr(1);
}

// Decides whether this request gets a planned fault, which needs a Status above 0 and a matching
// path. With First at 3, the first 3 matches fail and later ones pass. With First at 0, every
// match fails if a Path is set, and none does if it is empty.
bool BackendServer::InjectFault(const std::string& relativePath, httplib::Response& response) {
    FaultPlan faults;
    bool inject = false;
    {
        // The lock covers the choice and the count only. The plan is copied so that the sleep
        // below runs without the lock and delays just its own request.
        std::lock_guard lock(faultMutex_);
        faults = faults_;
        const bool pathMatches = faults.Path.empty() || faults.Path == relativePath;
        if (faults.Status > 0 && pathMatches) {
            if (faults.First > 0 && faultsGiven_ < faults.First) {
                ++faultsGiven_;
                inject = true;
            } else if (faults.First == 0 && !faults.Path.empty())
                inject = true;
        }
    }
    // The delay applies to each request that gets here, whether or not its path matches or a fault
    // follows.
    if (faults.DelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(faults.DelayMs));
    if (inject) {
        response.status = faults.Status;
        response.set_content("injected fault", "text/plain");
    }
    return inject;
}

void BackendServer::Handle(const httplib::Request& request, httplib::Response& response) {
    const std::string path = RelativePath(request.path);
    const bool underBase = request.path.compare(0, options_.BasePath.size(), options_.BasePath) == 0;
    const bool isPost = request.method == "POST";

    // Tested before underBase, so a path outside the base is accepted here as well.
    if (path == "savedungeon.php") {
        if (!isPost) {
            response.status = 405;
            return;
        }
        // The field may come as a multipart part or as a parameter; the part wins if both are
        // present.
        std::string field;
        if (request.has_file("bytes"))
            field = request.get_file_value("bytes").content;
        else if (request.has_param("bytes"))
            field = request.get_param_value("bytes");
        else {
            response.status = 400;
            response.set_content("missing field \"bytes\"", "text/plain");
            return;
        }
        const auto bytes = DecodeHex(field);
        if (!bytes) {
            response.status = 400;
            response.set_content("field \"bytes\" is not hexadecimal", "text/plain");
            return;
        }
        store_.StoreDungeon(*bytes);
        response.set_content("OK", "text/plain");
        return;
    }

    if (!underBase) {
        response.status = 404;
        return;
    }

    if (path == "players/client") {
        if (request.method != "GET") {
            response.status = 405;
            return;
        }
        const std::string version = request.get_header_value("GameVersion");
        // Without a MinVersion every client counts as current. With one, text that IsVersionText
        // rejects counts as outdated, and the test comes first so that CompareVersions is not
        // given such text.
        bool current = true;
        if (!options_.MinVersion.empty())
            current = IsVersionText(version) && CompareVersions(version, options_.MinVersion) >= 0;
        response.set_content(current ? "OK" : "UPDATE", "text/plain");
        return;
    }

    if (path == "health") {
        // For a load balancer: throws, and so answers 503, without a database.
        const auto health = store_.CheckHealth();
        response.set_content(nlohmann::json{{"engine", health.Engine}, {"schema_version", health.SchemaVersion}}.dump(),
                             "application/json");
        return;
    }

    // These paths differ only in the Endpoint handed to the store; the loop below gives them the
    // same method check, body check and form of answer.
    static const std::pair<const char*, Endpoint> posts[] = {
        {"players/session", Endpoint::Session},
        {"players/client/me", Endpoint::ClientMe},
        {"players/client/me/unlock", Endpoint::Unlock},
        {"players/client/me/delete", Endpoint::Delete},
    };
    for (const auto& [name, endpoint] : posts) {
        if (path != name) continue;
        if (!isPost) {
            response.status = 405;
            return;
        }
        // A value here is the reason for refusal, and returning keeps such a body from reaching
        // the store.
        if (const auto problem = CheckBody(request.body)) {
            Refuse(response, 400, *problem);
            return;
        }
        // The store decides both status and body. A missing PacketId header arrives there as an
        // empty string.
        const Answer answer = store_.Apply(endpoint, request.get_header_value("PacketId"), request.body);
        response.status = answer.Status;
        response.set_content(answer.Body, "application/json");
        if (answer.Repeated) response.set_header("X-Repeated-Packet", "1");
        return;
    }
    response.status = 404;
}

// The callback runs under a mutex because several workers may log at once. The RequestLog is used
// without that mutex.
void BackendServer::WriteLog(std::string line) {
    if (log_) {
        log_->Add(std::move(line));
        return;
    }
    std::lock_guard lock(logMutex_);
    options_.Log(line);
}

void BackendServer::LogRequest(const httplib::Request& request, const httplib::Response& response) {
    long long micros = -1;
    if (requestStart != Steady::time_point{})
        micros = std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - requestStart).count();
    // Cleared at once, because the worker thread goes on to other requests: one logged without
    // passing pre-routing then shows "-" rather than a time counted from an earlier start.
    requestStart = {};
    // 1234 microseconds print as 1.234ms. snprintf cuts text that is too long for the buffer
    // instead of writing past it.
    char timing[32];
    if (micros >= 0)
        std::snprintf(timing, sizeof timing, "%.3fms", static_cast<double>(micros) / 1000.0);
    else
        std::snprintf(timing, sizeof timing, "-");
    std::string line = FormatIsoTime(std::chrono::system_clock::now()) + " " + request.remote_addr + " " +
                       Printable(request.method) + " " + Printable(request.path) + " " +
                       std::to_string(response.status) + " " + std::to_string(response.body.size()) + "B " + timing;
    if (request.has_header("PacketId")) line += " packet=" + Printable(request.get_header_value("PacketId"));
    WriteLog(std::move(line));
}
} // namespace Pups::Backend
