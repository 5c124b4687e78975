#pragma once

#include "Storage.h"

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Pups::Backend {
class SqliteError : public StorageError {
public:
    using StorageError::StorageError;
};

// A prepared statement; every value reaches SQLite through a bind, never
// through the text of the statement.
class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Reset();
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, std::string_view text);
    Statement& Bind(int index, const std::string& text) { return Bind(index, std::string_view(text)); }
    Statement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
    Statement& BindBlob(int index, std::string_view bytes);
    Statement& Bind(int index, const std::optional<std::string>& text);
    Statement& BindNull(int index);

    // True while a row is available; false once the statement is done.
    bool Step();
    void Run();

    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    std::optional<std::string> OptionalText(int column) const;
    bool IsNull(int column) const;
    int Columns() const;
    bool ReadOnly() const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class Database {
public:
    Database(const std::string& file, bool readOnly);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void Execute(const char* sql);
    // Statements are kept prepared for the life of the connection; the
    // caller serialises use of the connection.
    Statement& Prepare(const char* sql);
    std::int64_t Changes() const;
    sqlite3* Handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    std::map<std::string, Statement, std::less<>> statements_;
};

} // namespace Pups::Backend
