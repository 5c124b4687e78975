/*
 * Wraps the SQLite C API so that handles are released by destructors and failures become
 * exceptions. Database owns the connection and a cache of statements keyed by their SQL text; a
 * caller gets one from Prepare, binds its values, then calls Step and reads columns, or Run when
 * no rows matter. Errors go through Fail, except those of opening and Execute, which build their
 * own message.
 */
#include "Sqlite.h"

namespace Pups::Backend {
namespace {
// Must be called straight after the failing call, since SQLite keeps only the latest error of a
// connection.
[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
    const std::string message = what + ": " + (db ? sqlite3_errmsg(db) : "no database");
    // Another process held the write lock past the busy time-out: the request
    // can come again, as when a server is down.
    const int code = db ? sqlite3_errcode(db) : SQLITE_ERROR;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) throw StorageUnavailable(message);
    throw SqliteError(message);
}
} // namespace

Statement::Statement(sqlite3* db, const char* sql) : db_(db) {
    // A failed prepare leaves stmt_ null, so nothing leaks although the destructor does not run
    // after the throw.
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) Fail(db_, std::string("prepare '") + sql + "'");
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::Reset() {
    sqlite3_reset(stmt_);
    // A reset alone keeps the old bindings, and a parameter the next user leaves unbound would
    // carry the previous value.
    sqlite3_clear_bindings(stmt_);
    return *this;
}

// Parameter indexes start at 1, while the column indexes of the readers below start at 0.
Statement& Statement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) Fail(db_, "bind");
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's buffer may go
    // away before Step.
    if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        Fail(db_, "bind");
    return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
    if (sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        Fail(db_, "bind");
    return *this;
}

Statement& Statement::Bind(int index, const std::optional<std::string>& text) {
    // An empty string is bound as empty text; only a missing one becomes NULL.
    return text ? Bind(index, std::string_view(*text)) : BindNull(index);
}

Statement& Statement::BindNull(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) Fail(db_, "bind");
    return *this;
}

bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(db_, "step");
}

void Statement::Run() {
    while (Step()) {}
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::Text(int column) const {
    // The text is fetched before its size because the fetch may convert the value, and the byte
    // count has to be that of the converted form. A NULL column reads as an empty string;
    // OptionalText keeps the two apart.
    const auto* text = sqlite3_column_text(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
}

std::optional<std::string> Statement::OptionalText(int column) const {
    // Asked before Text, as the column type is no longer defined once a conversion has taken
    // place.
    if (IsNull(column)) return std::nullopt;
    return Text(column);
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

int Statement::Columns() const { return sqlite3_column_count(stmt_); }

bool Statement::ReadOnly() const { return sqlite3_stmt_readonly(stmt_) != 0; }

Database::Database(const std::string& file, bool readOnly) {
    const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use it at
    // once. The URI flag also allows a name of the file: form.
    if (sqlite3_open_v2(file.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        // SQLite usually returns a handle even when opening fails; it carries the message and
        // still has to be closed.
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError("cannot open " + file + ": " + message);
    }
    sqlite3_busy_timeout(db_, 5000);
}

Database::~Database() {
    // Members are destroyed only after this body, and sqlite3_close refuses a connection that
    // still has unfinalized statements.
    statements_.clear();
    sqlite3_close(db_);
}

void Database::Execute(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        if (sqlite3_errcode(db_) == SQLITE_BUSY) throw StorageUnavailable("exec: " + message);
        throw SqliteError(std::string("exec '") + sql + "': " + message);
    }
}

Statement& Database::Prepare(const char* sql) {
    auto found = statements_.find(std::string_view(sql));
    // Built in place because a Statement can be neither copied nor moved. If its constructor
    // throws, no entry remains.
    if (found == statements_.end()) found = statements_.try_emplace(sql, db_, sql).first;
    // The same SQL text yields the same object, so preparing it again while its rows are still
    // being read ends that reading.
    return found->second.Reset();
}

std::int64_t Database::Changes() const { return sqlite3_changes64(db_); }

} // namespace Pups::Backend
