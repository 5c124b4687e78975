#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Pups::Backend {
// Any failure of the database that is not one of the two below.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database cannot be reached now; the request may be sent again later.
class StorageUnavailable : public StorageError {
public:
    using StorageError::StorageError;
};

// Another transaction got in the way (serialization failure, deadlock): the
// whole transaction can run again as it is.
class StorageConflict : public StorageError {
public:
    using StorageError::StorageError;
};

// Bytes to store as they are, as opposed to a text.
struct Blob {
    std::string_view Bytes;
};

using Param = std::variant<std::nullptr_t, std::int64_t, std::string_view, Blob>;

inline Param Text(const std::optional<std::string>& text) {
    return text ? Param(std::string_view(*text)) : Param(nullptr);
}

struct Rows {
    std::vector<std::vector<std::optional<std::string>>> Values;
    // Rows written by an INSERT, UPDATE or DELETE.
    std::int64_t Changes = 0;

    bool Empty() const { return Values.empty(); }
    std::size_t Size() const { return Values.size(); }
    std::int64_t Int(std::size_t row, std::size_t column) const;
    const std::string& Text(std::size_t row, std::size_t column) const;
    const std::optional<std::string>& OptionalText(std::size_t row, std::size_t column) const {
        return Values.at(row).at(column);
    }
};

// One connection to one database engine. Statements are written once for
// every engine, with numbered parameters $1, $2, ...; values never reach the
// text of a statement.
class Connection {
public:
    virtual ~Connection() = default;

    virtual Rows Run(std::string_view sql, const std::vector<Param>& params = {}) = 0;
    // Several statements without parameters (a migration).
    virtual void Script(const std::string& sql) = 0;
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool HasTable(const std::string& name) = 0;
    // Appended to a SELECT whose rows the transaction goes on to change, so
    // another transaction wanting them waits until this one ends.
    virtual std::string_view ForUpdate() const = 0;
    // Begin takes the one write lock of the whole database, so a transaction
    // sees no other writer between what it reads and what it writes.
    virtual bool OneWriter() const = 0;
    // Keeps two processes from migrating the same database at once; called
    // inside the migration's transaction.
    virtual void LockForMigration() = 0;
    // Lost its server: the pool drops it instead of handing it out again.
    virtual bool Broken() const = 0;
};

// A fixed number of connections of one engine, opened when first needed and
// opened again after the server was lost.
class Storage {
public:
    using Opener = std::function<std::unique_ptr<Connection>()>;

    Storage(std::string engine, Opener open, int poolSize);

    const std::string& Engine() const { return engine_; }
    int PoolSize() const { return poolSize_; }

    // Runs `work` in one transaction on a connection of the pool, and again
    // from the start when it ran into another transaction. Work must be
    // repeatable: whatever it did outside the database is redone.
    void Transact(const std::function<void(Connection&)>& work);
    // Outside a transaction (reads that need no consistent view).
    void Use(const std::function<void(Connection&)>& work);

private:
    struct Lease;
    Lease Acquire();
    void Release(std::unique_ptr<Connection> connection);

    std::string engine_;
    Opener open_;
    int poolSize_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int openCount_ = 0;
};

struct StorageAddress {
    // "sqlite" or "postgresql".
    std::string Engine;
    std::string Target;
};

// A postgresql:// or postgres:// address is PostgreSQL; anything else a SQLite file.
StorageAddress ParseStorageAddress(const std::string& address);
// The address for a log line: a password in it is replaced by "***".
std::string MaskedAddress(const std::string& address);

// Opens the database of `address` with `poolSize` connections (0: the
// engine's default: 8 on PostgreSQL, 4 readers on SQLite). Read-only applies to SQLite files (show).
std::unique_ptr<Storage> OpenStorage(const std::string& address, int poolSize = 0, bool readOnly = false);
// A connection outside any pool, for a store's one writer; on SQLite it also
// takes the checkpoints out of the commits.
std::unique_ptr<Connection> OpenWriter(const std::string& address);
} // namespace Pups::Backend
