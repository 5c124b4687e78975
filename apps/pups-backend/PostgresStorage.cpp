/*
 * Implements the Connection interface over a single libpq connection. Run turns its parameters
 * into the parallel arrays libpq expects and executes a statement that Prepared readies once per
 * SQL text, while Script and the transaction calls send plain text. Each of these results goes to
 * Take, which either copies it into Rows or throws an exception chosen by the kind of error. A
 * lost connection sets broken_, which nothing here clears, so the object has to be replaced to
 * reach the server again.
 */
#include "PostgresStorage.h"

#include <libpq-fe.h>

#include <map>
#include <string_view>

namespace Pups::Backend {
namespace {
std::string OneLine(const char* message) {
    std::string text = message ? message : "unknown error";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (char& c : text)
        if (c == '\n' || c == '\t') c = ' ';
    return text;
}

class PostgresConnection : public Connection {
public:
    explicit PostgresConnection(const std::string& address) {
        // The address's own connect_timeout, when it has one, comes later and wins.
        const char* keys[] = {"connect_timeout", "dbname", nullptr};
        const char* values[] = {"5", address.c_str(), nullptr};
        // The final 1 lets libpq expand dbname as a whole connection string, which is how a
        // complete address can be passed under that key.
        conn_ = PQconnectdbParams(keys, values, 1);
        if (PQstatus(conn_) != CONNECTION_OK) {
            const std::string message = OneLine(PQerrorMessage(conn_));
            // The destructor does not run for a constructor that throws, so the failed handle is
            // freed here, after its message has been copied out.
            PQfinish(conn_);
            conn_ = nullptr;
            throw StorageUnavailable("cannot connect to " + MaskedAddress(address) + ": " + message);
        }
        // Notices ("already exists, skipping") are not the server's log.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
    }
    ~PostgresConnection() override { PQfinish(conn_); }
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    Rows Run(std::string_view sql, const std::vector<Param>& params) override {
        const std::string& name = Prepared(sql);
        // Sized once and never grown: values keeps pointers into these strings, and a reallocation
        // would leave them dangling. The zeros that lengths and formats start with already mean
        // text format.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size());
        std::vector<int> lengths(params.size());
        std::vector<int> formats(params.size());
        for (std::size_t i = 0; i < params.size(); ++i) {
            std::visit(
                [&](const auto& value) {
                    using T = std::decay_t<decltype(value)>;
                    if constexpr (std::is_same_v<T, std::nullptr_t>)
                        values[i] = nullptr;
                    else if constexpr (std::is_same_v<T, std::int64_t>) {
                        // Sent as decimal text, 42 as "42"; the server converts it to the type it
                        // inferred for the placeholder.
                        texts[i] = std::to_string(value);
                        values[i] = texts[i].c_str();
                        lengths[i] = static_cast<int>(texts[i].size());
                    } else if constexpr (std::is_same_v<T, Blob>) {
                        // Passed by pointer without a copy, which holds because the call below is
                        // synchronous and params outlives it. Binary format with an explicit
                        // length keeps zero bytes intact.
                        values[i] = value.Bytes.data();
                        lengths[i] = static_cast<int>(value.Bytes.size());
                        formats[i] = 1;
                    } else {
                        // Text parameters are read up to their length only in binary
                        // form; a copy gives the terminating zero the text form needs.
                        texts[i] = std::string(value);
                        values[i] = texts[i].c_str();
                        lengths[i] = static_cast<int>(texts[i].size());
                    }
                },
                params[i]);
        }
        // The last 0 asks for results in text format, so Take can treat every column as a string.
        PGresult* result = PQexecPrepared(conn_, name.c_str(), static_cast<int>(params.size()), values.data(),
                                          lengths.data(), formats.data(), 0);
        return Take(result);
    }

    // PQexec accepts several statements in one string, which a prepared statement cannot hold;
    // Take then sees the result of the last one executed.
    void Script(const std::string& sql) override { Take(PQexec(conn_, sql.c_str())); }
    // Read committed is enough, and fewer retries than serializable: the packet
    // id's unique index makes a second transaction with the same id wait for
    // the first, and every change to a player follows a lock on its row.
    void Begin() override { Take(PQexec(conn_, "BEGIN ISOLATION LEVEL READ COMMITTED")); }
    void Commit() override { Take(PQexec(conn_, "COMMIT")); }
    void Rollback() override { Take(PQexec(conn_, "ROLLBACK")); }

    bool HasTable(const std::string& name) override {
        return Run("SELECT count(*) FROM pg_tables WHERE schemaname = current_schema() AND tablename = $1", {name})
                   .Int(0, 0) > 0;
    }
    std::string_view ForUpdate() const override { return " FOR UPDATE"; }
    bool OneWriter() const override { return false; }
    // Has to run inside a transaction, whose end releases the lock. A second server waits here
    // until the first has committed, and then reads the version that one left.
    void LockForMigration() override {
        // Any number, as long as every server of the game uses the same one.
        Run("SELECT pg_advisory_xact_lock(4242001)", {});
    }
    bool Broken() const override { return broken_; }

private:
    // The returned reference stays valid because map nodes do not move and entries are never
    // erased. Each distinct SQL text stays prepared on the server for the life of the connection,
    // so varying values belong in params, not in the text.
    const std::string& Prepared(std::string_view sql) {
        auto found = prepared_.find(sql);
        if (found != prepared_.end()) return found->second;
        // The map's size numbers the names: "s0", then "s1". If the prepare fails, Take throws
        // before the entry is added and the number is used again.
        std::string name = "s" + std::to_string(prepared_.size());
        Take(PQprepare(conn_, name.c_str(), std::string(sql).c_str(), 0, nullptr));
        return prepared_.emplace(std::string(sql), std::move(name)).first->second;
    }

    // Takes ownership of the result and clears it on the success path as well as before the
    // throws. A null result, which libpq gives when it could not send the command or ran out of
    // memory, counts as a fatal error.
    Rows Take(PGresult* result) {
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            Rows rows;
            const int count = PQntuples(result);
            const int columns = PQnfields(result);
            rows.Values.resize(static_cast<std::size_t>(count));
            for (int row = 0; row < count; ++row) {
                auto& values = rows.Values[static_cast<std::size_t>(row)];
                values.reserve(static_cast<std::size_t>(columns));
                for (int column = 0; column < columns; ++column) {
                    if (PQgetisnull(result, row, column))
                        values.emplace_back();
                    else
                        values.emplace_back(std::string(PQgetvalue(result, row, column),
                                                        static_cast<std::size_t>(PQgetlength(result, row, column))));
                }
            }
            const std::string_view changed = PQcmdTuples(result);
            // PQcmdTuples gives the affected count as text, "3" after an insert of three rows, and
            // an empty string for commands without one, such as BEGIN, which stoll would reject.
            rows.Changes = changed.empty() ? 0 : std::stoll(std::string(changed));
            PQclear(result);
            return rows;
        }
        const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        // Copied because state points into the result, which is cleared before the code is
        // examined.
        const std::string code = state ? state : "";
        const std::string message = OneLine(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
        PQclear(result);
        // Class 08 is a lost connection, 57P0x a server shutting down or starting.
        if (PQstatus(conn_) != CONNECTION_OK || code.rfind("08", 0) == 0 || code.rfind("57P0", 0) == 0) {
            broken_ = true;
            throw StorageUnavailable("database connection lost: " + (message.empty() ? code : message));
        }
        // Serialization failure and deadlock: the server gave up this transaction because of a
        // concurrent one, so it gets a type of its own that callers can tell from a plain error.
        if (code == "40001" || code == "40P01") throw StorageConflict(message);
        throw StorageError(message);
    }

    PGconn* conn_ = nullptr;
    std::map<std::string, std::string, std::less<>> prepared_;
    bool broken_ = false;
};
} // namespace

std::unique_ptr<Connection> OpenPostgres(const std::string& address) {
    return std::make_unique<PostgresConnection>(address);
}
} // namespace Pups::Backend
