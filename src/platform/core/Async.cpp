/*
 * Moves work between threads through two locked queues. RunOnWorker feeds a pool of four threads,
 * started on first use, while MainThread::Post collects functions that run only when Drain is
 * called. Both run the functions with their lock released, so these may post more work themselves.
 */
#include "platform/core/Async.h"

#include <condition_variable>
#include <deque>
#include <thread>

#include "platform/core/Log.h"

namespace Engine {

namespace {

struct Dispatcher {
    std::mutex mutex;
    std::deque<std::function<void()>> queue;
    // Until MarkCurrentAsMain is called, the main thread is whichever one first used the
    // dispatcher.
    std::thread::id mainId = std::this_thread::get_id();
};

Dispatcher& TheDispatcher() {
    static Dispatcher d;
    return d;
}

class WorkerPool {
public:
    explicit WorkerPool(int count) {
        for (int i = 0; i < count; ++i) threads.emplace_back([this] { Loop(); });
    }
    ~WorkerPool() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            // Jobs not yet started are dropped; those already running are waited for by the joins
            // below.
            jobs.clear();
        }
        wake.notify_all();
        for (auto& t : threads) t.join();
    }
    void Push(std::function<void()> job) {
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
    }

private:
    void Loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex);
                // Testing the condition under the lock covers spurious wake-ups and jobs pushed
                // before the wait began.
                wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (stopping) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::vector<std::thread> threads;
};

WorkerPool& Pool() {
    static WorkerPool pool(4);
    return pool;
}

} // namespace

void MainThread::Post(std::function<void()> fn) {
    auto& d = TheDispatcher();
    std::lock_guard lock(d.mutex);
    d.queue.push_back(std::move(fn));
}

int MainThread::Drain() {
    auto& d = TheDispatcher();
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(d.mutex);
        // Taking the whole queue at once means that functions posted by this batch wait for the
        // next Drain, so one that posts itself again cannot keep this call running forever.
        batch.swap(d.queue);
    }
    for (auto& fn : batch) fn();
    return static_cast<int>(batch.size());
}

bool MainThread::IsMainThread() { return std::this_thread::get_id() == TheDispatcher().mainId; }

void MainThread::MarkCurrentAsMain() {
    auto& d = TheDispatcher();
    std::lock_guard lock(d.mutex);
    d.mainId = std::this_thread::get_id();
}

void MainThread::DiscardPending() {
    auto& d = TheDispatcher();
    // Declared outside the locked block, so the functions and what they captured are destroyed
    // after the lock is released; a destructor that posts would otherwise deadlock.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(d.mutex);
        dropped.swap(d.queue);
    }
}

void RunOnWorker(std::function<void()> fn) { Pool().Push(std::move(fn)); }

namespace Detail {
void LogAsyncFailure(const std::string& error) { Log::Error("Asynchronous work failed: " + error); }
} // namespace Detail

} // namespace Engine
