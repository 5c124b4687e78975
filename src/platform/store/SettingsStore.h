#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Engine {

/// The key-value settings store: integers and texts by key, kept in an SQLite
/// database (WAL journal, synchronous=FULL).
///
/// Writes are buffered in memory until Flush: reads see them at once, but the
/// file only changes when Flush commits everything written since the last
/// flush as one transaction. A process killed at any moment therefore finds
/// the store exactly as of its last completed flush. Destroying the store (a
/// normal exit) flushes too.
///
/// A batch (BeginBatch/CommitBatch, or the Batch scope) groups writes and
/// flushes: flushes inside it do nothing by themselves, and its end commits
/// everything as one transaction, so a change spanning several keys is stored
/// whole or not at all. Batches nest; only the outermost end commits.
///
/// A file that is not a usable database is moved aside (renamed with a
/// ".damaged-<time>" suffix, never deleted) and a fresh store is started with
/// every row that could still be read from it; the error logged says how many
/// keys were carried over and how many were lost.
///
/// A file that can be read but not written (a read-only folder, a full disk)
/// is opened read-only: its values are played, writes stay in memory, and
/// flushes fail (one warning at the start, not one per flush) until writing
/// works again, when the next flush stores everything that waited. If no file
/// can be used at all the store keeps working in memory only and every flush
/// fails. Nothing here throws or aborts.
///
/// Every member is safe to call from any thread; a batch is store-wide.
class SettingsStore {
public:
    static constexpr std::string_view FILE_NAME = "settings.db";

    /// Opens (creating it and its folder if needed) the store in this file.
    explicit SettingsStore(const std::filesystem::path& file);
    /// Flushes pending writes. Writes of a batch that is still open are dropped.
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    /// The process-wide store the game uses, opened on first use in
    /// DataFolder()/settings.db.
    static SettingsStore& Shared();

    /// Flushes and closes the current file and opens another in place, so
    /// references to this store stay valid. Returns false when the new file
    /// cannot be written (the store then runs read-only or in memory, as above).
    bool Reopen(const std::filesystem::path& file);

    using Value = std::variant<int, std::string>;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    /// A key that holds an integer is not a text: its default comes back.
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    bool HasKey(std::string_view key) const;
    /// Every key with its value, in key order, as the reads above see them
    /// (pending writes included).
    std::map<std::string, Value, std::less<>> Entries() const;

    void SetInt(std::string_view key, int value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    /// Commits every pending write as one transaction. Returns false when the
    /// commit failed (logged) or the file cannot be written (warned about when
    /// it was opened); the writes then stay pending and the next flush tries
    /// again. Inside a batch it only returns true.
    bool Flush();

    /// Set followed by Flush: the value (and whatever else is pending) is
    /// committed before the call returns. Inside a batch it joins the batch.
    bool SetIntNow(std::string_view key, int value);
    bool SetStringNow(std::string_view key, std::string_view value);

    void BeginBatch();
    /// Ends the innermost batch; the outermost end commits. Returns false when
    /// the commit failed (the writes stay pending) or the batch was cancelled.
    bool CommitBatch();
    /// Drops every write made since the outermost batch began (the writes
    /// pending before it stay). Ends the batch like CommitBatch, so a nested
    /// cancel makes the whole batch come to nothing.
    void CancelBatch();
    bool InBatch() const;

    /// Begins a batch; its end commits, or cancels when the scope is left by
    /// an exception. Must not outlive its store.
    class Batch {
    public:
        explicit Batch(SettingsStore& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        /// Ends the batch now; later calls and the destructor do nothing.
        bool Commit();
        void Cancel();

    private:
        SettingsStore* store;
        int exceptionsAtStart;
    };

    /// How long a flush waits for another process that holds the file's write
    /// lock before it fails (5 s unless set).
    void SetBusyTimeout(std::chrono::milliseconds timeout);

    /// The file in use; empty while the store runs in memory only.
    std::filesystem::path FilePath() const;
    /// False while flushes cannot reach a file (read-only or in memory only).
    bool CanSave() const;

private:
    using PendingMap = std::map<std::string, std::optional<Value>, std::less<>>;
    struct Database;

    const Value* Find(std::string_view key) const;
    void Write(std::string_view key, std::optional<Value> value);
    bool FlushLocked();
    bool OpenLocked(const std::filesystem::path& file);
    bool StartOverLocked(const std::filesystem::path& file, const std::string& damage);
    void TryWritableLocked();

    mutable std::mutex mutex;
    std::unique_ptr<Database> database;
    std::map<std::string, Value, std::less<>> committed;
    PendingMap pending;
    bool pendingDeleteAll = false;
    std::chrono::milliseconds busyTimeout{5000};

    int batchDepth = 0;
    bool batchCancelled = false;
    PendingMap pendingBeforeBatch;
    bool deleteAllBeforeBatch = false;
};

} // namespace Engine
