#pragma once

#include "Storage.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Pups::Backend {
struct GroupLimits {
    // Changes applied in one transaction at most.
    std::size_t MaxBatch = 64;
    // How long the writer waits, from a batch's first change, for as many
    // changes as the last batch had; a lone writer is never held back.
    std::chrono::microseconds Window{1000};
};

// One writer thread for an engine with one write lock (SQLite): the changes
// that queue up while a transaction commits go into the next one together,
// so many requests share one commit instead of taking turns at the lock.
// Each change runs inside a savepoint of its own, so one that fails is
// undone alone and the others of its batch still commit.
class GroupCommit {
public:
    GroupCommit(std::unique_ptr<Connection> writer, GroupLimits limits = {});
    ~GroupCommit();
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    // Runs `work` in the next batch's transaction and returns once that
    // transaction is committed; throws what `work` threw (its changes undone),
    // or the commit's failure (nothing of the batch applied).
    void Write(const std::function<void(Connection&)>& work);

    // Transactions committed so far, and changes waiting for the next one.
    std::size_t Batches() const;
    std::size_t Waiting() const;

private:
    struct Pending;
    void Run();
    void Apply(std::deque<Pending*>& batch);

    std::unique_ptr<Connection> writer_;
    GroupLimits limits_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Pending*> queue_;
    bool stopping_ = false;
    std::size_t batches_ = 0;
    std::thread thread_;
};
} // namespace Pups::Backend
