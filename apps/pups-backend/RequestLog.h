#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Pups::Backend {
// Lines written by a thread of their own, in batches every few milliseconds,
// so a slow terminal, pipe or disk never holds up the request that logs. Lines past `maxPendingBytes` waiting
// to be written are dropped, and their number logged once the log catches up.
class RequestLog {
public:
    using Sink = std::function<void(const std::string&)>;

    // An empty sink writes to standard error.
    explicit RequestLog(Sink sink, std::size_t maxPendingBytes = 8 * 1024 * 1024);
    // Writes what is still pending.
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // Never waits for the writing.
    void Add(std::string line);
    // Returns once every line added before the call is written (or dropped).
    void Flush();

private:
    void Run();
    void Write(const std::vector<std::string>& lines);

    Sink sink_;
    std::size_t maxPendingBytes_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::vector<std::string> pending_;
    std::size_t pendingBytes_ = 0;
    std::uint64_t added_ = 0;
    std::uint64_t done_ = 0;
    std::uint64_t dropped_ = 0;
    int flushes_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};
} // namespace Pups::Backend
