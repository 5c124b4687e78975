#pragma once

#include "GroupCommit.h"
#include "Storage.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Pups::Backend {
using Clock = std::function<std::chrono::system_clock::time_point()>;

enum class Endpoint {
    Session,
    ClientMe,
    Unlock,
    Delete,
};

struct Answer {
    int Status = 200;
    std::string Body;
    // The packet was seen before and this is the answer given then.
    bool Repeated = false;
    // The body could not be used and went to the dead-letter table.
    bool DeadLetter = false;
};

struct StoreOptions {
    // A SQLite file, or a postgresql:// address.
    std::string Address;
    // Connections to the database; 0 for the engine's default.
    int Pool = 0;
    // Reads only, and leaves the schema as it is (show).
    bool ReadOnly = false;
    Clock Now;
    // Refused unlocks and pruning; standard error when empty.
    std::function<void(const std::string&)> Log;
    // How an engine with one write lock batches its changes.
    GroupLimits Group;
};

// The backend's player records. Every change, the packet id that caused it
// and the answer are written in one transaction, so a packet is applied once
// however often a client delivers it, and to however many servers.
class BackendStore {
public:
    // Clients may stay offline for weeks; their packet ids must outlive that.
    static constexpr int PACKET_RETENTION_DAYS = 90;

    // Brings the schema up to date unless read-only.
    explicit BackendStore(StoreOptions options);
    BackendStore(const std::string& address, Clock clock = {}, bool readOnly = false);
    ~BackendStore();
    BackendStore(const BackendStore&) = delete;
    BackendStore& operator=(const BackendStore&) = delete;

    Answer Apply(Endpoint endpoint, const std::string& packetId, const std::string& body);
    void StoreDungeon(const std::string& bytes);

    // {"players":[...],"dead_letters":N}; with a player id only that player.
    nlohmann::json Show(const std::optional<std::string>& playerId);

    // Forgets packet ids older than the retention; returns how many went.
    int PrunePackets();
    // Prunes now and then every `interval` on a thread of its own, until the
    // store is destroyed.
    void StartPruning(std::chrono::milliseconds interval);

    struct Health {
        std::string Engine;
        int SchemaVersion = 0;
    };
    // Throws StorageUnavailable when the database cannot be reached.
    Health CheckHealth();
    const std::string& Engine() const;
    // Transactions the one writer committed; 0 on an engine without one.
    std::size_t Batches() const;

private:
    std::chrono::system_clock::time_point Now() const;
    void Log(const std::string& line) const;
    // A change, in a transaction of its own or in the one writer's next batch.
    void Write(const std::function<void(Connection&)>& work);

    std::unique_ptr<Storage> storage_;
    // Repeats are answered from a plain read and a new packet row is written
    // once, with its answer, at the end.
    bool oneWriter_ = false;
    // The one writer; the pool is left to readers, which never wait for it.
    std::unique_ptr<GroupCommit> writer_;
    Clock clock_;
    std::function<void(const std::string&)> log_;
    std::mutex pruneMutex_;
    std::condition_variable pruneWake_;
    bool stopPruning_ = false;
    std::thread pruner_;
};

// "yyyy-MM-ddTHH:mm:ss.fffffffZ" with trailing zero digits dropped.
std::string FormatIsoTime(std::chrono::system_clock::time_point time);
// "yyyy-MM-dd HH:mm:ss", UTC.
std::string FormatPlainTime(std::chrono::system_clock::time_point time);
} // namespace Pups::Backend
