/*
 * Keeps the settings in an SQLite file with a copy in memory. Writes gather in `pending`; a flush
 * sends them to the file in one transaction and then folds them into `committed`, while reads look
 * through `pending` first. Opening tries to write, then to read only, and otherwise leaves the
 * store in memory; a damaged file is salvaged, moved aside and replaced. The outermost batch
 * snapshots `pending` so that a cancel can restore it. Find and the methods ending in Locked
 * expect the caller to hold `mutex`.
 */
#include "platform/store/SettingsStore.h"

#include "platform/core/Log.h"
#include "platform/store/DataFolder.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <exception>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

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
    // Extended result codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX is 779,
    // and 779 & 0xff is 11, SQLITE_CORRUPT.
    int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

/// How a file is opened: for writing, read-only through its journal, or
/// read-only as it lies on disk (when not even the journal's shared index can
/// be created, as in a read-only folder).
enum class Access { Write, Read, ReadAsIs };

/// An address SQLite opens read-only; the path is percent-encoded so that no
/// character of it is taken for a part of the address.
std::string ReadOnlyAddress(const std::filesystem::path& path, Access access) {
    std::string address = "file:";
    static const char* const HEX = "0123456789ABCDEF";
    // Unsigned, so that bytes above 127 give valid arguments to isalnum and valid indexes into
    // HEX. A space (0x20) becomes %20 and a question mark %3F.
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            address += static_cast<char>(c);
        } else {
            address += '%';
            address += HEX[c >> 4];
            address += HEX[c & 0xf];
        }
    }
    address += "?mode=ro";
    // Tells SQLite that the file cannot change, so it takes no locks and ignores the journal:
    // commits that are still only in the journal are not seen this way.
    if (access == Access::ReadAsIs) address += "&immutable=1";
    return address;
}

using Values = std::map<std::string, std::variant<int, std::string>, std::less<>>;

/// Adds the row's key and value (columns `first` and `first + 1`) to `values`.
void ReadRow(sqlite3_stmt* row, int first, Values& values) {
    const unsigned char* key = sqlite3_column_text(row, first);
    if (key == nullptr) return;
    // The length is asked for after the text, so it is that of the UTF-8 form, and a zero byte
    // inside a key does not cut it short.
    std::string name(reinterpret_cast<const char*>(key), static_cast<std::size_t>(sqlite3_column_bytes(row, first)));
    switch (sqlite3_column_type(row, first + 1)) {
    case SQLITE_INTEGER: {
        sqlite3_int64 number = sqlite3_column_int64(row, first + 1);
        // SQLite integers have 64 bits. One that does not fit, such as 2147483648, is left out
        // instead of being cut down to a wrong number.
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
            Log::Warning("Settings store: ignoring out-of-range integer under \"" + name + "\"");
            break;
        }
        values[name] = static_cast<int>(number);
        break;
    }
    case SQLITE_TEXT: {
        const unsigned char* text = sqlite3_column_text(row, first + 1);
        values[name] = std::string(reinterpret_cast<const char*>(text),
                                   static_cast<std::size_t>(sqlite3_column_bytes(row, first + 1)));
        break;
    }
    // Real numbers, blobs and NULL end here; the key then looks unset to the game.
    default:
        Log::Warning("Settings store: ignoring a value that is neither integer nor text under \"" + name + "\"");
        break;
    }
}

/// The integrity check's report spans lines and quotes damaged bytes: the log
/// gets its start on one printable line.
std::string OneLine(const std::string& report) {
    constexpr std::size_t LIMIT = 200;
    std::string line;
    for (char c : report) {
        // Tested before each character, so text longer than the limit ends in "..." and a short
        // report stays whole.
        if (line.size() >= LIMIT) {
            line += "...";
            break;
        }
        if (c == '\n')
            line += "; ";
        else
            line += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    }
    return line;
}

std::string TimeSuffix() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    // UTC, so the suffix does not depend on the time zone; the _r form fills our own struct
    // instead of a shared one.
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

} // namespace

// One connection with the statements that belong to it. Open fills it; a failed Open leaves an
// object that is only fit to be destroyed. Commit needs one opened for writing.
struct SettingsStore::Database {
    sqlite3* handle = nullptr;
    std::filesystem::path file;
    bool readOnly = false;
    // These six are prepared only when the file is opened for writing and stay null in a read-only
    // connection.
    Statement upsert;
    Statement erase;
    Statement eraseAll;
    Statement begin;
    Statement commit;
    Statement rollback;

    ~Database() {
        // Members are destroyed only after this body, so the statements are finalized by hand.
        // With one still alive, sqlite3_close_v2 would put off the real closing and keep the file
        // open.
        upsert.reset();
        erase.reset();
        eraseAll.reset();
        begin.reset();
        commit.reset();
        rollback.reset();
        if (handle != nullptr) sqlite3_close_v2(handle);
    }

    // SQLite leaves the handle null only when it cannot allocate the connection.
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
            // The text is copied before the next step, which makes the pointer invalid.
            const unsigned char* text = sqlite3_column_text(statement.get(), 0);
            firstColumn = text != nullptr ? reinterpret_cast<const char*>(text) : "";
            // The second step lets a one-row statement finish and brings out a late error. Further
            // rows are not read, so only the first line of a longer report is kept.
            code = sqlite3_step(statement.get());
        }
        if (code != SQLITE_DONE && code != SQLITE_ROW) {
            failure = {IsDamageCode(code), LastError()};
            return false;
        }
        return true;
    }

    /// Opens the file only, with nothing read or checked yet.
    bool Connect(const std::filesystem::path& path, Access access, std::chrono::milliseconds busyTimeout,
                 OpenFailure& failure) {
        file = path;
        readOnly = access != Access::Write;
        int code = readOnly
                       ? sqlite3_open_v2(ReadOnlyAddress(path, access).c_str(), &handle,
                                         SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
                       : sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // A failed open usually still yields a handle; it supplies the message here, and the
        // destructor closes it.
        if (code != SQLITE_OK) {
            failure = {IsDamageCode(code), LastError()};
            return false;
        }
        sqlite3_extended_result_codes(handle, 1);
        // Another process of the game may hold the write lock for a moment.
        sqlite3_busy_timeout(handle, static_cast<int>(busyTimeout.count()));
        // Reading must leave the file and its journal exactly as they are.
        if (readOnly) sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        return true;
    }

    /// Opens the file, sets the journal up (when writing), checks it and reads every value.
    bool Open(const std::filesystem::path& path, Access access, std::chrono::milliseconds busyTimeout, Values& values,
              OpenFailure& failure) {
        if (!Connect(path, access, busyTimeout, failure)) return false;
        std::string result;
        if (!readOnly) {
            if (!Query("PRAGMA journal_mode=WAL", result, failure)) return false;
            if (result != "wal") {
                failure = {false, "the WAL journal is not available (journal mode " + result + ")"};
                return false;
            }
            // In WAL mode this syncs the journal at each commit, so that a finished save outlasts
            // a power cut.
            if (!Query("PRAGMA synchronous=FULL", result, failure)) return false;
        }
        // Runs before any value is read. A sound file answers with the single row "ok"; anything
        // else counts as damage and leads to the salvage.
        if (!Query("PRAGMA quick_check", result, failure)) return false;
        if (result != "ok") {
            failure = {true, "integrity check: " + OneLine(result)};
            return false;
        }
        // A read-only connection cannot create the table, so it has to ask whether there is one.
        if (readOnly) {
            if (!Query("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'settings'", result,
                       failure))
                return false;
            // No table means an empty store, which is not a failure.
            if (result == "0") return true;
        } else if (!Query("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value) ", result,
                          failure)) {
            return false;
        }

        Statement all = Prepare("SELECT key, value FROM settings", failure);
        if (!all) return false;
        int code;
        while ((code = sqlite3_step(all.get())) == SQLITE_ROW) ReadRow(all.get(), 0, values);
        // The loop also ends on an error; without this test a half-read table would pass for the
        // whole one.
        if (code != SQLITE_DONE) {
            failure = {IsDamageCode(code), LastError()};
            return false;
        }
        if (readOnly) return true;

        // A changed key keeps its row and row id, where a replace would delete the row and insert
        // a new one. SalvageRows counts on the row ids staying dense.
        upsert = Prepare("INSERT INTO settings (key, value) VALUES (?1, ?2) "
                         "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                         failure);
        erase = Prepare("DELETE FROM settings WHERE key = ?1", failure);
        eraseAll = Prepare("DELETE FROM settings", failure);
        // Takes the write lock at the start, so waiting for another process happens here and not
        // halfway through the changes.
        begin = Prepare("BEGIN IMMEDIATE", failure);
        commit = Prepare("COMMIT", failure);
        rollback = Prepare("ROLLBACK", failure);
        return upsert && erase && eraseAll && begin && commit && rollback;
    }

    /// What could still be read from a damaged file.
    struct Salvaged {
        Values values;
        /// Keys the file's key index still lists whose rows could not be read.
        std::vector<std::string> lost;
        /// False when the key index was unreadable too: more rows may be lost.
        bool lostComplete = true;
    };

    /// Reads every row that can still be read, row by row past the damaged
    /// pages. Neither the file nor its journal is changed.
    static Salvaged Salvage(const std::filesystem::path& path) {
        // The journal may hold the newest commits, so reading through it comes first; the bare
        // file is the second choice.
        for (Access access : {Access::Read, Access::ReadAsIs}) {
            Database source;
            OpenFailure failure;
            // No waiting: a file that is locked right now is simply tried the other way.
            if (!source.Connect(path, access, std::chrono::milliseconds(0), failure)) continue;
            Statement rows =
                source.Prepare("SELECT rowid, key, value FROM settings WHERE rowid >= ?1 ORDER BY rowid", failure);
            if (rows) return source.SalvageRows(rows.get());
            // The table itself is unknown: its description is damaged.
            if (failure.damaged) break;
        }
        // Nothing was readable, so an empty list of lost keys must not be taken to mean that none
        // were lost.
        Salvaged nothing;
        nothing.lostComplete = false;
        return nothing;
    }

    // Works in three steps: the key index gives the expected keys and the range of row ids, the
    // table is then read with jumps over unreadable stretches, and the keys that are missing at
    // the end are reported as lost. `rows` must be the query that Salvage prepares, with row id,
    // key and value as its columns.
    Salvaged SalvageRows(sqlite3_stmt* rows) {
        Salvaged salvaged;
        // The key index is a tree of its own: it usually survives the table's
        // damage and tells how far the row ids go and which keys were there.
        std::map<std::string, sqlite3_int64, std::less<>> indexed;
        std::optional<sqlite3_int64> lowest, highest;
        // The first id becomes both bounds, later ones only push them apart: 7 and then 3 give 3
        // to 7.
        const auto widen = [&](sqlite3_int64 rowid) {
            lowest = std::min(lowest.value_or(rowid), rowid);
            highest = std::max(highest.value_or(rowid), rowid);
        };
        // The queries that use this are only helpers; when one fails, the salvage goes on with
        // less knowledge.
        OpenFailure ignored;
        if (Statement index =
                Prepare("SELECT rowid, key FROM settings INDEXED BY sqlite_autoindex_settings_1", ignored)) {
            int code;
            while ((code = sqlite3_step(index.get())) == SQLITE_ROW) {
                const unsigned char* key = sqlite3_column_text(index.get(), 1);
                if (key != nullptr) indexed[reinterpret_cast<const char*>(key)] = sqlite3_column_int64(index.get(), 0);
                // The row id counts even when the key is null, since it still tells how far the
                // table goes.
                widen(sqlite3_column_int64(index.get(), 0));
            }
            // A scan that breaks off early may have missed keys, so the list of lost ones is then
            // only a lower bound.
            salvaged.lostComplete = code == SQLITE_DONE;
        } else {
            salvaged.lostComplete = false;
        }
        for (const char* bound : {"SELECT min(rowid) FROM settings", "SELECT max(rowid) FROM settings"}) {
            // The ends of the table are asked for separately, as the index may have been
            // unreadable. An empty table answers NULL, which the type test leaves out.
            Statement query = Prepare(bound, ignored);
            if (query && sqlite3_step(query.get()) == SQLITE_ROW &&
                sqlite3_column_type(query.get(), 0) == SQLITE_INTEGER)
                widen(sqlite3_column_int64(query.get(), 0));
        }

        // Rows are read in row id order from `next`; where a damaged page
        // stops the scan, single row ids are tried one after the other until
        // a page can be read again. Our row ids are dense (one per key ever
        // added), so a damaged page costs about as many tries as it held rows;
        // with no known highest row id the tries past one damaged stretch are
        // bounded by far more rows than a page holds.
        constexpr sqlite3_int64 MAX_TRIES = 1 << 20;
        constexpr sqlite3_int64 MAX_TRIES_UNBOUNDED = 1 << 12;
        // Counted over the whole salvage and not per stretch, so a badly damaged file cannot keep
        // the game waiting without end.
        sqlite3_int64 tries = 0;
        // Starts at 1 even when the lowest known id is 7, since lower rows may have gone unseen; a
        // known id of -4 moves the start down to -4.
        sqlite3_int64 next = std::min<sqlite3_int64>(lowest.value_or(1), 1);
        for (;;) {
            sqlite3_bind_int64(rows, 1, next);
            std::optional<sqlite3_int64> last;
            int code;
            while ((code = sqlite3_step(rows)) == SQLITE_ROW) {
                last = sqlite3_column_int64(rows, 0);
                ReadRow(rows, 1, salvaged.values);
            }
            // Needed after an error as well as at the end, because a statement must be reset
            // before it can be bound again.
            sqlite3_reset(rows);
            // The scan ran to the end of the table, so no damaged stretch is left to pass.
            if (code == SQLITE_DONE) break;
            // The last row that was read, or the start of this pass when it read none. Probing
            // begins one above it, so each pass moves forward.
            sqlite3_int64 from = last.value_or(next);
            // There is no higher id to try, and adding 1 would overflow.
            if (from == std::numeric_limits<sqlite3_int64>::max()) break;
            std::optional<sqlite3_int64> resume;
            // Without a known highest id the search ends 4096 ids on: from 100 it goes up to 4196.
            // The inner minimum keeps the sum from overflowing.
            const sqlite3_int64 stretchEnd =
                highest ? *highest
                        : from + std::min(MAX_TRIES_UNBOUNDED, std::numeric_limits<sqlite3_int64>::max() - from);
            // Asks for the first row at or above each id in turn. If ids 41 to 80 lie on a damaged
            // page, the probes fail until 81 answers, and reading resumes there. Only failed
            // probes use up tries.
            for (sqlite3_int64 probe = from + 1; tries < MAX_TRIES && probe <= stretchEnd; ++probe, ++tries) {
                sqlite3_bind_int64(rows, 1, probe);
                code = sqlite3_step(rows);
                // May lie above `probe` when ids in between were deleted.
                if (code == SQLITE_ROW) resume = sqlite3_column_int64(rows, 0);
                sqlite3_reset(rows);
                // SQLITE_DONE means that no row is left from here on; `resume` stays empty and the
                // salvage ends below.
                if (code == SQLITE_ROW || code == SQLITE_DONE) break;
            }
            if (!resume) break;
            next = *resume;
        }
        // A key whose row was read but whose value ReadRow rejected, such as a blob, is counted as
        // lost too.
        for (const auto& entry : indexed)
            if (!salvaged.values.contains(entry.first)) salvaged.lost.push_back(entry.first);
        return salvaged;
    }

    bool Step(sqlite3_stmt* statement, std::string& error) {
        int code = sqlite3_step(statement);
        // Reset on failure too, so that the statement can be used again and does not hold the
        // transaction open.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (code == SQLITE_DONE || code == SQLITE_ROW) return true;
        error = LastError();
        return false;
    }

    // Writes all changes or none. On failure `error` holds the first cause and the caller still
    // has its changes.
    bool Commit(const PendingMap& changes, bool deleteAll, std::string& error) {
        if (!Step(begin.get(), error)) return false;
        // Deleting comes first, because `changes` holds only what was written after the DeleteAll.
        bool ok = !deleteAll || Step(eraseAll.get(), error);
        for (auto it = changes.begin(); ok && it != changes.end(); ++it) {
            const auto& [key, value] = *it;
            // An entry without a value marks a deleted key.
            sqlite3_stmt* statement = value ? upsert.get() : erase.get();
            // SQLITE_TRANSIENT makes SQLite take its own copy; the explicit length lets the key
            // contain zero bytes.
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
        // COMMIT itself can fail and leave the transaction open, which would block the next BEGIN.
        // Some errors make SQLite roll back on its own; autocommit is then on again and a ROLLBACK
        // would only fail.
        if (!ok && !sqlite3_get_autocommit(handle)) {
            // Kept apart so that a failing rollback does not overwrite the cause that the caller
            // reports.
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
        // Goes back to the state before the outermost batch; changes that waited from before it
        // are still flushed below.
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
    // Must come before OpenLocked, which closes the old file and clears `committed`.
    FlushLocked();
    // Writes that could not be committed to the old file are not carried over.
    pending.clear();
    pendingDeleteAll = false;
    return OpenLocked(file);
}

// Returns true only when the store can be written. After false it may still hold values, read from
// a read-only file or salvaged, so the caller must not take it for empty.
bool SettingsStore::OpenLocked(const std::filesystem::path& file) {
    // The old connection is closed first, as the new path may be the same file.
    database.reset();
    committed.clear();

    std::error_code error;
    // The error code keeps this from throwing. A folder that could not be made shows up as a
    // failed Open, with its own reason.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);

    auto opened = std::make_unique<Database>();
    // Filled apart from `committed`, so that a failed attempt leaves no half-read values behind.
    Values values;
    OpenFailure failure;
    if (opened->Open(file, Access::Write, busyTimeout, values, failure)) {
        database = std::move(opened);
        committed = std::move(values);
        return true;
    }
    // Closes the failed writer before the file is read another way or moved.
    opened.reset();
    // A file that cannot be written may still be read: the player keeps what is stored.
    if (!failure.damaged && std::filesystem::is_regular_file(file, error)) {
        for (Access access : {Access::Read, Access::ReadAsIs}) {
            auto reader = std::make_unique<Database>();
            Values stored;
            OpenFailure readFailure;
            if (reader->Open(file, access, busyTimeout, stored, readFailure)) {
                database = std::move(reader);
                committed = std::move(stored);
                Log::Warning("Settings store " + file.string() + " cannot be written (" + failure.reason +
                             "); playing with its " + std::to_string(committed.size()) +
                             " stored keys, but progress cannot be saved");
                // The values are there, but false tells the caller that saving is not possible.
                return false;
            }
            // The write attempt may have failed for another reason before it reached the check;
            // damage found while reading still leads to a new store.
            if (readFailure.damaged) {
                failure = readFailure;
                break;
            }
        }
    }
    if (failure.damaged) return StartOverLocked(file, failure.reason);
    Log::Error("Settings store " + file.string() + " cannot be used (" + failure.reason +
               "); settings are kept in memory only and will not be saved");
    return false;
}

namespace {

std::string Plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

// Replaces a damaged file: salvage, move the file and its journal aside, open a new store and
// commit the salvaged rows to it. If the move or the opening fails, `database` stays null and the
// salvaged values live in memory only.
bool SettingsStore::StartOverLocked(const std::filesystem::path& file, const std::string& damage) {
    // Read before the file moves: the salvage reads the journal beside it too.
    Database::Salvaged salvaged = Database::Salvage(file);
    std::string lost = std::to_string(salvaged.lost.size()) + " lost";
    if (!salvaged.lostComplete) lost += " or more (its key index is damaged too)";
    // Names at most five keys, cleaned by OneLine since a key from a damaged file may hold odd
    // bytes.
    for (std::size_t i = 0; i < salvaged.lost.size() && i < 5; ++i)
        lost += (i == 0 ? ": " : ", ") + ("\"" + OneLine(salvaged.lost[i]) + "\"");
    if (salvaged.lost.size() > 5) lost += ", ...";
    const std::string carried = Plural(salvaged.values.size(), "key", "keys");

    std::error_code error;
    std::filesystem::path aside = file;
    aside += ".damaged-" + TimeSuffix();
    // If the name is taken, as after two damaged files within one second, "-2", "-3" and so on are
    // added, so an earlier copy is not overwritten.
    for (int n = 2; std::filesystem::exists(aside, error); ++n) {
        aside = file;
        aside += ".damaged-" + TimeSuffix() + "-" + std::to_string(n);
    }
    std::filesystem::rename(file, aside, error);
    if (error) {
        committed = std::move(salvaged.values);
        Log::Error("Settings store " + file.string() + " is damaged (" + damage + ") and could not be moved aside (" +
                   error.message() + "); playing with the " + carried + " that could still be read (" + lost +
                   "), but progress cannot be saved");
        return false;
    }
    // The journal files belong to the damaged database; keep them beside it.
    for (const char* suffix : {"-wal", "-shm"}) {
        // SQLite pairs a database with its journal by name alone, so the old journal has to be out
        // of the way before a new database opens under that name.
        std::filesystem::path journal = file;
        journal += suffix;
        std::filesystem::path journalAside = aside;
        journalAside += suffix;
        if (std::filesystem::exists(journal, error)) std::filesystem::rename(journal, journalAside, error);
    }

    auto fresh = std::make_unique<Database>();
    Values none;
    OpenFailure failure;
    if (!fresh->Open(file, Access::Write, busyTimeout, none, failure)) {
        committed = std::move(salvaged.values);
        Log::Error("Settings store " + file.string() + " is damaged (" + damage + "); kept it as " + aside.string() +
                   " but cannot start a new store (" + failure.reason + "); the " + carried +
                   " that could still be read are kept in memory only (" + lost + ")");
        return false;
    }
    database = std::move(fresh);
    PendingMap rows;
    // Commit takes optional values, where an empty one would delete; here each row has its value.
    for (const auto& [key, value] : salvaged.values) rows.emplace(key, value);
    std::string stored;
    std::string commitError;
    if (rows.empty() || database->Commit(rows, false, commitError)) {
        committed = std::move(salvaged.values);
    } else {
        // Still readable, and the next flush tries again.
        pending.merge(rows);
        stored = "; they could not be stored yet (" + commitError + ") and wait for the next save";
    }
    Log::Error("Settings store " + file.string() + " is damaged (" + damage + "); kept it as " + aside.string() +
               " and started a new store: carried " + carried + " into it, " + lost + stored);
    // True even when the rows still wait in `pending`, since the new store itself can be written.
    return true;
}

// Called by FlushLocked each time a read-only store has something to save. The reader stays in use
// until a writer has opened completely, so a failed try changes nothing.
void SettingsStore::TryWritableLocked() {
    auto writer = std::make_unique<Database>();
    Values values;
    OpenFailure failure;
    if (!writer->Open(database->file, Access::Write, busyTimeout, values, failure)) return;
    database = std::move(writer);
    // The file may have changed since it was read, so its present content replaces the old copy.
    // `pending` is untouched and still goes on top.
    committed = std::move(values);
    Log::Message("Settings store " + database->file.string() + " can be written again; saving what waited");
}

void SettingsStore::SetBusyTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(mutex);
    busyTimeout = timeout;
    // Reaches the open connection at once; the stored value serves the ones opened later.
    if (database) sqlite3_busy_timeout(database->handle, static_cast<int>(timeout.count()));
}

std::filesystem::path SettingsStore::FilePath() const {
    std::lock_guard lock(mutex);
    return database ? database->file : std::filesystem::path();
}

bool SettingsStore::CanSave() const {
    std::lock_guard lock(mutex);
    return database && !database->readOnly;
}

// Looks in the order in which changes take effect: a waiting write or deletion, then a waiting
// DeleteAll, then the file's content. With "coins" committed, DeleteAll hides it and a later
// SetInt makes it visible again. The pointer is good only while the lock is held, so the getters
// copy the value.
const SettingsStore::Value* SettingsStore::Find(std::string_view key) const {
    if (auto it = pending.find(key); it != pending.end()) return it->second ? &*it->second : nullptr;
    if (pendingDeleteAll) return nullptr;
    if (auto it = committed.find(key); it != committed.end()) return &it->second;
    return nullptr;
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    std::lock_guard lock(mutex);
    const Value* value = Find(key);
    // A value of the other type gives the default too: GetInt does not convert a stored "5".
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

std::map<std::string, SettingsStore::Value, std::less<>> SettingsStore::Entries() const {
    std::lock_guard lock(mutex);
    std::map<std::string, Value, std::less<>> all;
    // Follows the same precedence as Find, so the result matches what the getters would return.
    if (!pendingDeleteAll) all = committed;
    for (const auto& [key, value] : pending) {
        if (value)
            all.insert_or_assign(key, *value);
        else
            all.erase(key);
    }
    return all;
}

void SettingsStore::Write(std::string_view key, std::optional<Value> value) {
    std::lock_guard lock(mutex);
    // Memory only; the last write to a key wins. A deletion is stored as an empty entry, which
    // hides the committed value and tells the flush to delete the row.
    pending.insert_or_assign(std::string(key), std::move(value));
}

void SettingsStore::SetInt(std::string_view key, int value) { Write(key, Value(value)); }
void SettingsStore::SetString(std::string_view key, std::string_view value) { Write(key, Value(std::string(value))); }
void SettingsStore::DeleteKey(std::string_view key) { Write(key, std::nullopt); }

void SettingsStore::DeleteAll() {
    std::lock_guard lock(mutex);
    // Earlier waiting writes are dropped, since the flush applies the deletion first and would
    // otherwise bring them back.
    pending.clear();
    pendingDeleteAll = true;
}

bool SettingsStore::Flush() {
    std::lock_guard lock(mutex);
    // Inside a batch nothing is written yet: true means only that the changes wait for
    // CommitBatch.
    if (batchDepth > 0) return true;
    return FlushLocked();
}

bool SettingsStore::FlushLocked() {
    // Nothing to save counts as success, even for a store that has no file.
    if (pending.empty() && !pendingDeleteAll) return true;
    if (database && database->readOnly) TryWritableLocked();
    // Warned about when the store was opened; a save that cannot happen is never reported as done.
    if (!database || database->readOnly) return false;
    std::string error;
    // On failure `pending` and `committed` stay as they are, so reads do not change and the next
    // flush tries again.
    if (!database->Commit(pending, pendingDeleteAll, error)) {
        Log::Error("Settings store: flush failed (" + error + "); the changes stay pending");
        return false;
    }
    // Repeats in memory what Commit did in the file, in the same order: clear first, then the
    // single changes.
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
    // The lock is released between the two calls, and Flush saves everything that waits, not just
    // this key.
    SetInt(key, value);
    return Flush();
}

bool SettingsStore::SetStringNow(std::string_view key, std::string_view value) {
    SetString(key, value);
    return Flush();
}

void SettingsStore::BeginBatch() {
    std::lock_guard lock(mutex);
    // Only the outermost batch takes the snapshot; nested ones just count. The batch belongs to
    // the store and not to a thread, so writes from other threads in the meantime are part of it.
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
    // A nested commit writes nothing: going from depth 2 to 1 it only reports whether the batch is
    // still good. The outermost one saves.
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
    // The changes are undone at once, so reads in the rest of an outer batch already see the old
    // state. The snapshot is copied, not moved, because the outer commit needs it again. A second
    // cancel skips this.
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

// Remembers how many exceptions were in flight, so a batch opened during unwinding is judged
// correctly: 1 at the start and 1 at the end commits, 0 and then 1 cancels.
SettingsStore::Batch::Batch(SettingsStore& owner) : store(&owner), exceptionsAtStart(std::uncaught_exceptions()) {
    store->BeginBatch();
}

SettingsStore::Batch::~Batch() {
    if (store == nullptr) return;
    if (std::uncaught_exceptions() > exceptionsAtStart) {
        Cancel();
    } else {
        // The result is dropped here; a caller who must know whether the save worked calls Commit
        // itself.
        Commit();
    }
}

bool SettingsStore::Batch::Commit() {
    if (store == nullptr) return false;
    // Letting go of the store first makes commit and cancel work once: the destructor then does
    // nothing, and a second Commit returns false.
    SettingsStore* owner = std::exchange(store, nullptr);
    return owner->CommitBatch();
}

void SettingsStore::Batch::Cancel() {
    if (store == nullptr) return;
    std::exchange(store, nullptr)->CancelBatch();
}

} // namespace Engine
