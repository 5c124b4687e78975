#pragma once

#include "BackendStore.h"
#include "ConnectionServer.h"
#include "RequestLog.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Pups::Backend {
// Faults a test asks for: `Status` answered to the first `First` requests
// (of `Path` only, when set; every request of `Path` when `First` is 0),
// and every answer held back `DelayMs` milliseconds.
struct FaultPlan {
    int Status = 0;
    int First = 0;
    std::string Path;
    int DelayMs = 0;
};

struct ServerOptions {
    std::string Host = "127.0.0.1";
    int Port = 8642;
    std::string BasePath = "/api/";
    std::string MinVersion;
    // A body's content, however it is framed.
    std::size_t MaxBodyBytes = 4 * 1024 * 1024;
    ConnectionLimits Connections;
    FaultPlan Faults;
    // One line per request, called on the request's thread (tests read the
    // lines as they come). When empty, standard error through a buffer that
    // a thread of its own writes, so a slow terminal or disk never holds up
    // a request.
    std::function<void(const std::string&)> Log;
};

class BackendServer {
public:
    BackendServer(BackendStore& store, ServerOptions options);
    ~BackendServer();

    // Binds the listening socket (port 0 picks a free one); false when it cannot.
    bool Bind();
    int Port() const { return port_; }
    // Serves until Stop; call after Bind.
    void Run();
    // Bind and serve on a thread of its own (tests, benchmarks).
    bool Start();
    void Stop();

    void SetFaults(const FaultPlan& faults);

    // Serves one connection that sends `input` and ends, with no socket;
    // returns the bytes answered (tests, fuzzing).
    std::string Exchange(const std::string& input);

private:
    // Refuses a request whose framing cannot be trusted before its body is read.
    bool RefuseFraming(const httplib::Request& request, httplib::Response& response);
    // Reads the body into `complete` within MaxBodyBytes; false when refused.
    bool ReadBody(const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader,
                  httplib::Request& complete);
    void Handle(const httplib::Request& request, httplib::Response& response);
    bool InjectFault(const std::string& relativePath, httplib::Response& response);
    void LogRequest(const httplib::Request& request, const httplib::Response& response);
    void WriteLog(std::string line);
    std::string RelativePath(const std::string& path) const;

    BackendStore& store_;
    ServerOptions options_;
    // Outlives the server, whose handlers log; only without options_.Log.
    std::unique_ptr<RequestLog> log_;
    std::mutex logMutex_;
    std::unique_ptr<ConnectionServer> server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex faultMutex_;
    FaultPlan faults_;
    int faultsGiven_ = 0;
};

// Decodes two hexadecimal digits per byte; nullopt for anything else.
std::optional<std::string> DecodeHex(const std::string& text);
} // namespace Pups::Backend
