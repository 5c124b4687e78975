#include "GroupCommit.h"

#include <algorithm>
#include <exception>
#include <semaphore>

namespace Pups::Backend {
struct GroupCommit::Pending {
    const std::function<void(Connection&)>* Work = nullptr;
    std::chrono::steady_clock::time_point Arrived;
    std::exception_ptr Error;
    std::binary_semaphore Done{0};
};

GroupCommit::GroupCommit(std::unique_ptr<Connection> writer, GroupLimits limits)
    : writer_(std::move(writer)), limits_(limits) {
    if (limits_.MaxBatch < 1) limits_.MaxBatch = 1;
    thread_ = std::thread([this] { Run(); });
}

GroupCommit::~GroupCommit() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    arrived_.notify_all();
    thread_.join();
}

void GroupCommit::Write(const std::function<void(Connection&)>& work) {
    Pending pending;
    pending.Work = &work;
    pending.Arrived = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(&pending);
    }
    arrived_.notify_one();
    pending.Done.acquire();
    if (pending.Error) std::rethrow_exception(pending.Error);
}

std::size_t GroupCommit::Batches() const {
    std::lock_guard lock(mutex_);
    return batches_;
}

std::size_t GroupCommit::Waiting() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void GroupCommit::Run() {
    std::size_t lastBatch = 0;
    for (;;) {
        std::deque<Pending*> batch;
        {
            std::unique_lock lock(mutex_);
            arrived_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // What is queued at the stop is still applied: its senders wait for an answer.
            if (queue_.empty()) return;
            // As many writers as last time are likely to come again, their
            // answers having gone out together: wait for them, within the
            // window. A lone client gets its commit at once.
            const std::size_t expected = std::min(lastBatch, limits_.MaxBatch);
            if (queue_.size() < expected)
                arrived_.wait_until(lock, queue_.front()->Arrived + limits_.Window,
                                    [&] { return stopping_ || queue_.size() >= expected; });
            while (!queue_.empty() && batch.size() < limits_.MaxBatch) {
                batch.push_back(queue_.front());
                queue_.pop_front();
            }
        }
        lastBatch = batch.size();
        Apply(batch);
        {
            std::lock_guard lock(mutex_);
            ++batches_;
        }
        // Answers go out only now, after the commit.
        for (Pending* pending : batch) pending->Done.release();
    }
}

void GroupCommit::Apply(std::deque<Pending*>& batch) {
    Connection& db = *writer_;
    const auto failAll = [&](std::exception_ptr error) {
        for (Pending* pending : batch) pending->Error = error;
    };
    try {
        db.Begin();
    } catch (...) {
        failAll(std::current_exception());
        return;
    }
    try {
        for (Pending* pending : batch) {
            db.Script("SAVEPOINT change");
            try {
                (*pending->Work)(db);
            } catch (...) {
                pending->Error = std::current_exception();
                // Throws when the engine already dropped the whole transaction:
                // then the batch fails as one.
                db.Script("ROLLBACK TO change");
            }
            db.Script("RELEASE change");
        }
        db.Commit();
    } catch (...) {
        failAll(std::current_exception());
        try {
            db.Rollback();
        } catch (const StorageError&) {}
    }
}
} // namespace Pups::Backend
