#include "platform/store/SettingsStore.h"

#include "platform/core/Log.h"
#include "platform/store/DataFolder.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <exception>
#include <limits>
#include <system_error>
#include <utility>

namespace Engine {

namespace {

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

/// Why a file could not be opened; a damaged file is moved aside, any other
/// failure (no permission, locked by another process) leaves it alone.
struct OpenFailure {
    bool damaged = false;
    std::string reason;
};

bool IsDamageCode(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string TimeSuffix() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

} // namespace

struct SettingsStore::Database {
    sqlite3* handle = nullptr;
    std::filesystem::path file;
    Statement upsert;
    Statement erase;
    Statement eraseAll;
    Statement begin;
    Statement commit;
    Statement rollback;

    ~Database() {
        upsert.reset();
        erase.reset();
        eraseAll.reset();
        begin.reset();
        commit.reset();
        rollback.reset();
        if (handle != nullptr) sqlite3_close_v2(handle);
    }

    std::string LastError() const { return handle != nullptr ? sqlite3_errmsg(handle) : "out of memory"; }

    Statement Prepare(const char* sql, OpenFailure& failure) {
        sqlite3_stmt* raw = nullptr;
        int code = sqlite3_prepare_v2(handle, sql, -1, &raw, nullptr);
        if (code != SQLITE_OK) {
            failure = {IsDamageCode(code), LastError()};
            return nullptr;
        }
        return Statement(raw);
    }

    /// Runs a statement without parameters and returns its first text column.
    bool Query(const char* sql, std::string& firstColumn, OpenFailure& failure) {
        Statement statement = Prepare(sql, failure);
        if (!statement) return false;
        int code = sqlite3_step(statement.get());
        if (code == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement.get(), 0);
            firstColumn = text != nullptr ? reinterpret_cast<const char*>(text) : "";
            code = sqlite3_step(statement.get());
        }
        if (code != SQLITE_DONE && code != SQLITE_ROW) {
            failure = {IsDamageCode(code), LastError()};
            return false;
        }
        return true;
    }

    /// Opens the file, sets the journal up, checks it and reads every value.
    bool Open(const std::filesystem::path& path, std::chrono::milliseconds busyTimeout,
              std::map<std::string, Value, std::less<>>& values, OpenFailure& failure) {
        file = path;
        int code = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (code != SQLITE_OK) {
            failure = {IsDamageCode(code), LastError()};
            return false;
        }
        sqlite3_extended_result_codes(handle, 1);
        // Another process of the game may hold the write lock for a moment.
        sqlite3_busy_timeout(handle, static_cast<int>(busyTimeout.count()));

        std::string result;
        if (!Query("PRAGMA journal_mode=WAL", result, failure)) return false;
        if (result != "wal") {
            failure = {false, "the WAL journal is not available (journal mode " + result + ")"};
            return false;
        }
        if (!Query("PRAGMA synchronous=FULL", result, failure)) return false;
        if (!Query("PRAGMA quick_check", result, failure)) return false;
        if (result != "ok") {
            failure = {true, "integrity check: " + result};
            return false;
        }
        if (!Query("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value) ", result, failure))
            return false;

        Statement all = Prepare("SELECT key, value FROM settings", failure);
        if (!all) return false;
        while ((code = sqlite3_step(all.get())) == SQLITE_ROW) {
            const unsigned char* key = sqlite3_column_text(all.get(), 0);
            if (key == nullptr) continue;
            std::string name(reinterpret_cast<const char*>(key),
                             static_cast<std::size_t>(sqlite3_column_bytes(all.get(), 0)));
            switch (sqlite3_column_type(all.get(), 1)) {
            case SQLITE_INTEGER: {
                sqlite3_int64 number = sqlite3_column_int64(all.get(), 1);
                if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
                    Log::Warning("Settings store: ignoring out-of-range integer under \"" + name + "\"");
                    break;
                }
                values[name] = static_cast<int>(number);
                break;
            }
            case SQLITE_TEXT: {
                const unsigned char* text = sqlite3_column_text(all.get(), 1);
                values[name] = std::string(reinterpret_cast<const char*>(text),
                                           static_cast<std::size_t>(sqlite3_column_bytes(all.get(), 1)));
                break;
            }
            default:
                Log::Warning("Settings store: ignoring a value that is neither integer nor text under \"" + name +
                             "\"");
                break;
            }
        }
        if (code != SQLITE_DONE) {
            failure = {IsDamageCode(code), LastError()};
            return false;
        }

        upsert = Prepare("INSERT INTO settings (key, value) VALUES (?1, ?2) "
                         "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                         failure);
        erase = Prepare("DELETE FROM settings WHERE key = ?1", failure);
        eraseAll = Prepare("DELETE FROM settings", failure);
        begin = Prepare("BEGIN IMMEDIATE", failure);
        commit = Prepare("COMMIT", failure);
        rollback = Prepare("ROLLBACK", failure);
        return upsert && erase && eraseAll && begin && commit && rollback;
    }

    bool Step(sqlite3_stmt* statement, std::string& error) {
        int code = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (code == SQLITE_DONE || code == SQLITE_ROW) return true;
        error = LastError();
        return false;
    }

    bool Commit(const PendingMap& changes, bool deleteAll, std::string& error) {
        if (!Step(begin.get(), error)) return false;
        bool ok = !deleteAll || Step(eraseAll.get(), error);
        for (auto it = changes.begin(); ok && it != changes.end(); ++it) {
            const auto& [key, value] = *it;
            sqlite3_stmt* statement = value ? upsert.get() : erase.get();
            sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            if (value) {
                if (const int* number = std::get_if<int>(&*value)) {
                    sqlite3_bind_int64(statement, 2, *number);
                } else {
                    const std::string& text = std::get<std::string>(*value);
                    sqlite3_bind_text(statement, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                }
            }
            ok = Step(statement, error);
        }
        if (ok) ok = Step(commit.get(), error);
        if (!ok && !sqlite3_get_autocommit(handle)) {
            std::string ignored;
            Step(rollback.get(), ignored);
        }
        return ok;
    }
};

SettingsStore::SettingsStore(const std::filesystem::path& file) {
    std::lock_guard lock(mutex);
    OpenLocked(file);
}

SettingsStore::~SettingsStore() {
    std::lock_guard lock(mutex);
    if (batchDepth > 0) {
        Log::Warning("Settings store closed inside a batch; the batch's writes are dropped");
        pending = std::move(pendingBeforeBatch);
        pendingDeleteAll = deleteAllBeforeBatch;
    }
    FlushLocked();
}

SettingsStore& SettingsStore::Shared() {
    // The log must outlive the store, whose destructor may still log: statics
    // are destroyed in reverse order of construction, so touch the log first.
    static bool logReady = (Log::FilePath(), true);
    (void)logReady;
    static SettingsStore store(DataFolder() / FILE_NAME);
    return store;
}

bool SettingsStore::Reopen(const std::filesystem::path& file) {
    std::lock_guard lock(mutex);
    if (batchDepth > 0) {
        Log::Error("Settings store: cannot switch files inside a batch");
        return false;
    }
    FlushLocked();
    // Writes that could not be committed to the old file are not carried over.
    pending.clear();
    pendingDeleteAll = false;
    return OpenLocked(file);
}

bool SettingsStore::OpenLocked(const std::filesystem::path& file) {
    database.reset();
    committed.clear();

    std::error_code error;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);

    for (int attempt = 0; attempt < 2; ++attempt) {
        auto opened = std::make_unique<Database>();
        std::map<std::string, Value, std::less<>> values;
        OpenFailure failure;
        if (opened->Open(file, busyTimeout, values, failure)) {
            database = std::move(opened);
            committed = std::move(values);
            return true;
        }
        opened.reset();
        if (!failure.damaged || attempt > 0) {
            Log::Error("Settings store " + file.string() + " cannot be used (" + failure.reason +
                       "); settings are kept in memory only and will not be saved");
            return false;
        }
        std::filesystem::path aside = file;
        aside += ".damaged-" + TimeSuffix();
        for (int n = 2; std::filesystem::exists(aside, error); ++n) {
            aside = file;
            aside += ".damaged-" + TimeSuffix() + "-" + std::to_string(n);
        }
        std::filesystem::rename(file, aside, error);
        if (error) {
            Log::Error("Settings store " + file.string() + " is damaged (" + failure.reason +
                       ") and could not be moved aside (" + error.message() +
                       "); settings are kept in memory only and will not be saved");
            return false;
        }
        // The journal files belong to the damaged database; keep them beside it.
        for (const char* suffix : {"-wal", "-shm"}) {
            std::filesystem::path journal = file;
            journal += suffix;
            std::filesystem::path journalAside = aside;
            journalAside += suffix;
            if (std::filesystem::exists(journal, error)) std::filesystem::rename(journal, journalAside, error);
        }
        Log::Error("Settings store " + file.string() + " is damaged (" + failure.reason + "); kept it as " +
                   aside.string() + " and started a new store");
    }
    return false;
}

void SettingsStore::SetBusyTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(mutex);
    busyTimeout = timeout;
    if (database) sqlite3_busy_timeout(database->handle, static_cast<int>(timeout.count()));
}

std::filesystem::path SettingsStore::FilePath() const {
    std::lock_guard lock(mutex);
    return database ? database->file : std::filesystem::path();
}

const SettingsStore::Value* SettingsStore::Find(std::string_view key) const {
    if (auto it = pending.find(key); it != pending.end()) return it->second ? &*it->second : nullptr;
    if (pendingDeleteAll) return nullptr;
    if (auto it = committed.find(key); it != committed.end()) return &it->second;
    return nullptr;
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    std::lock_guard lock(mutex);
    const Value* value = Find(key);
    const int* number = value != nullptr ? std::get_if<int>(value) : nullptr;
    return number != nullptr ? *number : defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(mutex);
    const Value* value = Find(key);
    const std::string* text = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    return text != nullptr ? *text : std::string(defaultValue);
}

bool SettingsStore::HasKey(std::string_view key) const {
    std::lock_guard lock(mutex);
    return Find(key) != nullptr;
}

void SettingsStore::Write(std::string_view key, std::optional<Value> value) {
    std::lock_guard lock(mutex);
    pending.insert_or_assign(std::string(key), std::move(value));
}

void SettingsStore::SetInt(std::string_view key, int value) { Write(key, Value(value)); }
void SettingsStore::SetString(std::string_view key, std::string_view value) { Write(key, Value(std::string(value))); }
void SettingsStore::DeleteKey(std::string_view key) { Write(key, std::nullopt); }

void SettingsStore::DeleteAll() {
    std::lock_guard lock(mutex);
    pending.clear();
    pendingDeleteAll = true;
}

bool SettingsStore::Flush() {
    std::lock_guard lock(mutex);
    if (batchDepth > 0) return true;
    return FlushLocked();
}

bool SettingsStore::FlushLocked() {
    if (pending.empty() && !pendingDeleteAll) return true;
    if (database) {
        std::string error;
        if (!database->Commit(pending, pendingDeleteAll, error)) {
            Log::Error("Settings store: flush failed (" + error + "); the changes stay pending");
            return false;
        }
    }
    if (pendingDeleteAll) committed.clear();
    for (auto& [key, value] : pending) {
        if (value) {
            committed.insert_or_assign(key, std::move(*value));
        } else if (auto it = committed.find(key); it != committed.end()) {
            committed.erase(it);
        }
    }
    pending.clear();
    pendingDeleteAll = false;
    return true;
}

bool SettingsStore::SetIntNow(std::string_view key, int value) {
    SetInt(key, value);
    return Flush();
}

bool SettingsStore::SetStringNow(std::string_view key, std::string_view value) {
    SetString(key, value);
    return Flush();
}

void SettingsStore::BeginBatch() {
    std::lock_guard lock(mutex);
    if (batchDepth++ == 0) {
        batchCancelled = false;
        pendingBeforeBatch = pending;
        deleteAllBeforeBatch = pendingDeleteAll;
    }
}

bool SettingsStore::CommitBatch() {
    std::lock_guard lock(mutex);
    if (batchDepth == 0) {
        Log::Error("Settings store: CommitBatch without BeginBatch");
        return false;
    }
    if (--batchDepth > 0) return !batchCancelled;
    if (batchCancelled) {
        // Writes made after a nested cancel belong to the cancelled batch too.
        pending = std::move(pendingBeforeBatch);
        pendingDeleteAll = deleteAllBeforeBatch;
        pendingBeforeBatch.clear();
        return false;
    }
    pendingBeforeBatch.clear();
    return FlushLocked();
}

void SettingsStore::CancelBatch() {
    std::lock_guard lock(mutex);
    if (batchDepth == 0) {
        Log::Error("Settings store: CancelBatch without BeginBatch");
        return;
    }
    if (!batchCancelled) {
        pending = pendingBeforeBatch;
        pendingDeleteAll = deleteAllBeforeBatch;
        batchCancelled = true;
    }
    if (--batchDepth == 0) pendingBeforeBatch.clear();
}

bool SettingsStore::InBatch() const {
    std::lock_guard lock(mutex);
    return batchDepth > 0;
}

SettingsStore::Batch::Batch(SettingsStore& owner) : store(&owner), exceptionsAtStart(std::uncaught_exceptions()) {
    store->BeginBatch();
}

SettingsStore::Batch::~Batch() {
    if (store == nullptr) return;
    if (std::uncaught_exceptions() > exceptionsAtStart) {
        Cancel();
    } else {
        Commit();
    }
}

bool SettingsStore::Batch::Commit() {
    if (store == nullptr) return false;
    SettingsStore* owner = std::exchange(store, nullptr);
    return owner->CommitBatch();
}

void SettingsStore::Batch::Cancel() {
    if (store == nullptr) return;
    std::exchange(store, nullptr)->CancelBatch();
}

} // namespace Engine
