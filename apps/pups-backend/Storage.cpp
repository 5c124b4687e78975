#include "Storage.h"

#include "PostgresStorage.h"
#include "SqliteStorage.h"

#include <charconv>
#include <chrono>
#include <random>
#include <thread>

namespace Pups::Backend {
std::int64_t Rows::Int(std::size_t row, std::size_t column) const {
    const auto& value = Values.at(row).at(column);
    if (!value) return 0;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), number);
    if (error != std::errc() || end != value->data() + value->size())
        throw StorageError("not an integer: \"" + *value + "\"");
    return number;
}

const std::string& Rows::Text(std::size_t row, std::size_t column) const {
    static const std::string none;
    const auto& value = Values.at(row).at(column);
    return value ? *value : none;
}

struct Storage::Lease {
    Storage* Owner;
    std::unique_ptr<Connection> Held;

    Lease(Storage* owner, std::unique_ptr<Connection> held) : Owner(owner), Held(std::move(held)) {}
    Lease(Lease&&) = default;
    ~Lease() {
        if (Held) Owner->Release(std::move(Held));
    }
};

Storage::Storage(std::string engine, Opener open, int poolSize)
    : engine_(std::move(engine)), open_(std::move(open)), poolSize_(poolSize < 1 ? 1 : poolSize) {}

Storage::Lease Storage::Acquire() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return !idle_.empty() || openCount_ < poolSize_; });
    if (!idle_.empty()) {
        auto connection = std::move(idle_.back());
        idle_.pop_back();
        return Lease(this, std::move(connection));
    }
    ++openCount_;
    lock.unlock();
    try {
        return Lease(this, open_());
    } catch (...) {
        lock.lock();
        --openCount_;
        freed_.notify_one();
        throw;
    }
}

void Storage::Release(std::unique_ptr<Connection> connection) {
    std::lock_guard lock(mutex_);
    if (connection->Broken()) {
        connection.reset();
        --openCount_;
    } else
        idle_.push_back(std::move(connection));
    freed_.notify_one();
}

void Storage::Use(const std::function<void(Connection&)>& work) {
    Lease lease = Acquire();
    work(*lease.Held);
}

void Storage::Transact(const std::function<void(Connection&)>& work) {
    // Enough for any realistic pile-up on one player; past it the client's
    // queue sends the packet again later.
    constexpr int ATTEMPTS = 30;
    thread_local std::minstd_rand jitter(std::random_device{}());
    bool reconnected = false;
    for (int attempt = 1;; ++attempt) {
        {
            Lease lease = Acquire();
            Connection& connection = *lease.Held;
            bool begun = false;
            try {
                connection.Begin();
                begun = true;
                work(connection);
                connection.Commit();
                return;
            } catch (const StorageConflict&) {
                if (!connection.Broken()) connection.Rollback();
                if (attempt >= ATTEMPTS) throw;
            } catch (const StorageUnavailable&) {
                // A pooled connection whose server went away and came back fails
                // on its first statement; nothing was sent yet, so a fresh one may try.
                if (begun || reconnected || !connection.Broken()) throw;
                reconnected = true;
            } catch (...) {
                if (!connection.Broken()) {
                    try {
                        connection.Rollback();
                    } catch (const StorageError&) {}
                }
                throw;
            }
        }
        // Two transactions that collided would collide again if they started
        // over at the same moment.
        std::this_thread::sleep_for(std::chrono::microseconds(jitter() % (200u * static_cast<unsigned>(attempt))));
    }
}

StorageAddress ParseStorageAddress(const std::string& address) {
    for (const std::string_view scheme : {"postgresql://", "postgres://"})
        if (address.compare(0, scheme.size(), scheme) == 0) return {"postgresql", address};
    return {"sqlite", address};
}

std::string MaskedAddress(const std::string& address) {
    if (ParseStorageAddress(address).Engine != "postgresql") return address;
    std::string masked = address;
    const std::size_t start = masked.find("://") + 3;
    const std::size_t at = masked.find('@', start);
    const std::size_t hostEnd = masked.find_first_of("/?", start);
    if (at != std::string::npos && (hostEnd == std::string::npos || at < hostEnd)) {
        const std::size_t colon = masked.find(':', start);
        if (colon != std::string::npos && colon < at) masked.replace(colon + 1, at - colon - 1, "***");
    }
    // A password can also come as a parameter of the address.
    for (std::size_t key = masked.find("password="); key != std::string::npos;
         key = masked.find("password=", key + 1)) {
        if (key > 0 && masked[key - 1] != '?' && masked[key - 1] != '&') continue;
        const std::size_t value = key + 9;
        const std::size_t end = masked.find('&', value);
        masked.replace(value, (end == std::string::npos ? masked.size() : end) - value, "***");
    }
    return masked;
}

namespace {
// Connecting once here makes a wrong address an error at start, not at the
// first request; that connection is the pool's first.
template <class Open> std::unique_ptr<Storage> Pooled(std::string engine, Open open, int poolSize) {
    auto first = std::make_shared<std::unique_ptr<Connection>>(open());
    auto opener = [first, open]() -> std::unique_ptr<Connection> {
        if (*first) return std::move(*first);
        return open();
    };
    return std::make_unique<Storage>(std::move(engine), opener, poolSize);
}
} // namespace

std::unique_ptr<Storage> OpenStorage(const std::string& address, int poolSize, bool readOnly) {
    const StorageAddress parsed = ParseStorageAddress(address);
    if (parsed.Engine == "postgresql")
        return Pooled(
            "postgresql", [target = parsed.Target] { return OpenPostgres(target); }, poolSize > 0 ? poolSize : 8);
    // Readers only: SQLite's changes go through the one writer of OpenWriter.
    return Pooled(
        "sqlite", [target = parsed.Target, readOnly] { return OpenSqlite(target, readOnly); },
        poolSize > 0 ? poolSize : 4);
}

std::unique_ptr<Connection> OpenWriter(const std::string& address) {
    const StorageAddress parsed = ParseStorageAddress(address);
    if (parsed.Engine == "postgresql") return OpenPostgres(parsed.Target);
    return OpenSqlite(parsed.Target, false, true);
}
} // namespace Pups::Backend
