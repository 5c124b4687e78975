/*
 * Queues log lines under a mutex and lets one thread write them in batches. Add only appends to
 * pending_ or counts a drop; Run swaps the whole queue out and writes it with the mutex released,
 * so callers do not wait for the output. The counters added_ and done_ link Flush to the writer's
 * progress, and the destructor joins only after Run has emptied the queue.
 */
#include "RequestLog.h"

#include <chrono>
#include <cstdio>

namespace Pups::Backend {
namespace {
constexpr auto PERIOD = std::chrono::milliseconds(20);
constexpr std::size_t WAKE_BYTES = 64 * 1024;
} // namespace

RequestLog::RequestLog(Sink sink, std::size_t maxPendingBytes)
    : sink_(std::move(sink)), maxPendingBytes_(maxPendingBytes) {
    thread_ = std::thread([this] { Run(); });
}

RequestLog::~RequestLog() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void RequestLog::Add(std::string line) {
    {
        std::lock_guard lock(mutex_);
        ++added_;
        // The bound covers the queue alone, as Run resets pendingBytes_ when it takes a batch. A
        // dropped line counts as done at once because no batch will ever include it.
        if (pendingBytes_ + line.size() > maxPendingBytes_) {
            ++dropped_;
            ++done_;
            return;
        }
        pendingBytes_ += line.size();
        pending_.push_back(std::move(line));
        // Below that the writer comes by itself within PERIOD: a request
        // pays for no wake-up.
        if (pendingBytes_ < WAKE_BYTES) return;
    }
    wake_.notify_one();
}

void RequestLog::Flush() {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = added_;
    // Makes Run's wait condition true for a queue still below WAKE_BYTES, so the flush need not
    // sit out the period.
    ++flushes_;
    wake_.notify_one();
    written_.wait(lock, [&] { return done_ >= target; });
    --flushes_;
}

void RequestLog::Write(const std::vector<std::string>& lines) {
    if (sink_) {
        for (const auto& line : lines) sink_(line);
        return;
    }
    // One write for the whole batch.
    std::string text;
    for (const auto& line : lines) text.append(line).push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void RequestLog::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait_for(lock, PERIOD, [this] {
            const bool waiting = !pending_.empty() || dropped_ > 0;
            // Without the waiting test, Run would spin on an empty queue until the flushing thread
            // had lowered flushes_.
            return stopping_ || pendingBytes_ >= WAKE_BYTES || (flushes_ > 0 && waiting);
        });
        if (pending_.empty() && dropped_ == 0) {
            // Checked only with nothing left to write, so lines queued before the stop still go
            // out.
            if (stopping_) return;
            continue;
        }
        std::vector<std::string> lines;
        lines.swap(pending_);
        pendingBytes_ = 0;
        const std::uint64_t dropped = dropped_;
        dropped_ = 0;
        lock.unlock();
        if (dropped > 0)
            lines.push_back("log: " + std::to_string(dropped) + " lines dropped, the log could not keep up");
        Write(lines);
        lock.lock();
        // The notice about drops was never counted in added_. With 10 lines and 4 drops, lines
        // holds 11 and done_ grows by 10, the 4 having been counted in Add.
        done_ += lines.size() - (dropped > 0 ? 1 : 0);
        written_.notify_all();
    }
}
} // namespace Pups::Backend
