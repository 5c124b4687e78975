#include "SqliteStorage.h"

#include "Sqlite.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace Pups::Backend {
namespace {
// SQLite copies the write-ahead log back into the file in the commit that
// crosses the threshold, with that commit's connection: every writer waits
// behind the copy and its fsync. Done here, on a connection and thread of its
// own, the copy runs beside the writer.
class Checkpointer {
public:
    // The threshold SQLite itself uses.
    static constexpr int PAGES = 1000;

    explicit Checkpointer(const std::string& file) : db_(file, false) {
        thread_ = std::thread([this] { Run(); });
    }
    ~Checkpointer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    static int AfterCommit(void* self, sqlite3*, const char*, int pages) {
        if (pages >= PAGES) static_cast<Checkpointer*>(self)->Request();
        return SQLITE_OK;
    }

private:
    void Request() {
        {
            std::lock_guard lock(mutex_);
            requested_ = true;
        }
        wake_.notify_one();
    }

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || requested_; });
            if (stopping_) return;
            requested_ = false;
            lock.unlock();
            // Passive: never waits for the writer or the readers; what it
            // cannot copy now it copies next time.
            sqlite3_wal_checkpoint_v2(db_.Handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            lock.lock();
        }
    }

    Database db_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

class SqliteConnection : public Connection {
public:
    SqliteConnection(const std::string& file, bool readOnly, bool checkpointAside) : db_(file, readOnly) {
        db_.Execute("PRAGMA foreign_keys=ON");
        if (readOnly) return;
        db_.Execute("PRAGMA journal_mode=WAL");
        // WAL with NORMAL keeps every commit atomic and durable against a crash
        // of the process; only a power cut can lose the last commits.
        db_.Execute("PRAGMA synchronous=NORMAL");
        if (checkpointAside) {
            checkpointer_ = std::make_unique<Checkpointer>(file);
            // Replaces SQLite's own checkpoint in the commit.
            sqlite3_wal_hook(db_.Handle(), &Checkpointer::AfterCommit, checkpointer_.get());
        }
    }
    ~SqliteConnection() override {
        if (checkpointer_) sqlite3_wal_hook(db_.Handle(), nullptr, nullptr);
    }

    Rows Run(std::string_view sql, const std::vector<Param>& params) override {
        Statement& statement = db_.Prepare(Translated(sql).c_str());
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int index = static_cast<int>(i + 1);
            std::visit(
                [&](const auto& value) {
                    using T = std::decay_t<decltype(value)>;
                    if constexpr (std::is_same_v<T, std::nullptr_t>)
                        statement.BindNull(index);
                    else if constexpr (std::is_same_v<T, Blob>)
                        statement.BindBlob(index, value.Bytes);
                    else
                        statement.Bind(index, value);
                },
                params[i]);
        }
        Rows rows;
        const int columns = statement.Columns();
        while (statement.Step()) {
            auto& row = rows.Values.emplace_back();
            row.reserve(static_cast<std::size_t>(columns));
            for (int column = 0; column < columns; ++column) row.push_back(statement.OptionalText(column));
        }
        if (!statement.ReadOnly()) rows.Changes = db_.Changes();
        statement.Reset();
        return rows;
    }

    void Script(const std::string& sql) override { db_.Execute(sql.c_str()); }
    // IMMEDIATE takes the write lock at once: two writers never both read
    // and then both try to write.
    void Begin() override { db_.Execute("BEGIN IMMEDIATE"); }
    void Commit() override { db_.Execute("COMMIT"); }
    void Rollback() override { db_.Execute("ROLLBACK"); }

    bool HasTable(const std::string& name) override {
        return Run("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = $1", {name}).Int(0, 0) > 0;
    }
    // The transaction already holds the only write lock of the file.
    std::string_view ForUpdate() const override { return ""; }
    bool OneWriter() const override { return true; }
    void LockForMigration() override {}
    bool Broken() const override { return false; }

private:
    // Statements are written with $N; SQLite reads ?N as the same numbered parameter.
    const std::string& Translated(std::string_view sql) {
        auto found = translated_.find(sql);
        if (found == translated_.end()) {
            std::string text(sql);
            for (std::size_t i = 0; i + 1 < text.size(); ++i)
                if (text[i] == '$' && text[i + 1] >= '1' && text[i + 1] <= '9') text[i] = '?';
            found = translated_.emplace(std::string(sql), std::move(text)).first;
        }
        return found->second;
    }

    Database db_;
    std::map<std::string, std::string, std::less<>> translated_;
    std::unique_ptr<Checkpointer> checkpointer_;
};
} // namespace

std::unique_ptr<Connection> OpenSqlite(const std::string& file, bool readOnly, bool checkpointAside) {
    return std::make_unique<SqliteConnection>(file, readOnly, checkpointAside);
}
} // namespace Pups::Backend
