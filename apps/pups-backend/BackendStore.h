#pragma once

#include "Sqlite.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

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

// The backend's player records in one SQLite file. Every change and the
// packet id that caused it are written in one transaction, so a packet is
// applied once however often a client delivers it.
class BackendStore {
public:
    // Clients may stay offline for weeks; their packet ids must outlive that.
    static constexpr int PACKET_RETENTION_DAYS = 90;

    BackendStore(const std::string& file, Clock clock = {}, bool readOnly = false);

    Answer Apply(Endpoint endpoint, const std::string& packetId, const std::string& body);
    void StoreDungeon(const std::string& bytes);

    // {"players":[...],"dead_letters":N}; with a player id only that player.
    nlohmann::json Show(const std::optional<std::string>& playerId);

    // Forgets packet ids older than the retention; returns how many went.
    int PrunePackets();

private:
    std::chrono::system_clock::time_point Now() const;
    nlohmann::json PlayerRecord(std::int64_t rowId, bool withHistory);

    Database db_;
    Clock clock_;
    std::mutex mutex_;
    std::chrono::system_clock::time_point lastPrune_{};
};

// "yyyy-MM-ddTHH:mm:ss.fffffffZ" with trailing zero digits dropped.
std::string FormatIsoTime(std::chrono::system_clock::time_point time);
// "yyyy-MM-dd HH:mm:ss", UTC.
std::string FormatPlainTime(std::chrono::system_clock::time_point time);
} // namespace Pups::Backend
