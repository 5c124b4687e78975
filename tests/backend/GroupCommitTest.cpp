#include "GroupCommit.h"
#include "BackendTestSupport.h"
#include "RequestLog.h"
#include "SqliteStorage.h"

#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <set>
#include <stdexcept>
#include <thread>

using namespace Pups::Backend;
using namespace BackendTest;

namespace {
// A connection of its own each time, as another server's reader.
std::set<std::int64_t> StoredRows(const TempDatabase& file) {
    std::set<std::int64_t> rows;
    const Rows found = OpenSqlite(file.File(), true)->Run("SELECT n FROM numbers");
    for (std::size_t i = 0; i < found.Size(); ++i) rows.insert(found.Int(i, 0));
    return rows;
}

// A writer on a file of its own and a table to write to.
struct Fixture {
    TempDatabase file;
    std::unique_ptr<GroupCommit> writer;

    Fixture() {
        auto connection = OpenSqlite(file.File(), false, true);
        connection->Script("CREATE TABLE numbers(n INTEGER PRIMARY KEY)");
        writer = std::make_unique<GroupCommit>(std::move(connection));
    }

    // Holds the writer inside a batch of its own until `release` counts down,
    // so that everything written meanwhile queues up for the next batch.
    std::future<void> HoldWriter(std::latch& entered, std::latch& release) {
        auto held = std::async(std::launch::async, [&] {
            writer->Write([&](Connection&) {
                entered.count_down();
                release.wait();
            });
        });
        entered.wait();
        return held;
    }

    void WaitForQueue(std::size_t count) const {
        while (writer->Waiting() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};
} // namespace

TEST(GroupCommit, ChangesQueuedTogetherShareOneTransactionAndAFailingOneIsUndoneAlone) {
    Fixture fixture;
    std::latch entered(1), release(1);
    auto held = fixture.HoldWriter(entered, release);
    constexpr int WRITERS = 12, FAILING = 5;
    std::vector<std::future<void>> writes;
    for (int n = 0; n < WRITERS; ++n)
        writes.push_back(std::async(std::launch::async, [&, n] {
            fixture.writer->Write([n](Connection& db) {
                db.Run("INSERT INTO numbers(n) VALUES($1)", {std::int64_t{n}});
                if (n == FAILING) throw std::runtime_error("refused");
            });
            // Answered only once committed: another connection sees the row.
            const auto rows = StoredRows(fixture.file);
            EXPECT_TRUE(rows.count(n)) << n;
        }));
    fixture.WaitForQueue(WRITERS);
    release.count_down();
    held.get();
    for (int n = 0; n < WRITERS; ++n) {
        if (n == FAILING)
            EXPECT_THROW(writes[static_cast<std::size_t>(n)].get(), std::runtime_error);
        else
            EXPECT_NO_THROW(writes[static_cast<std::size_t>(n)].get()) << n;
    }
    std::set<std::int64_t> expected;
    for (int n = 0; n < WRITERS; ++n)
        if (n != FAILING) expected.insert(n);
    EXPECT_EQ(StoredRows(fixture.file), expected);
    // The held batch, then one for the twelve.
    EXPECT_EQ(fixture.writer->Batches(), 2u);
}

TEST(GroupCommit, ABatchWhoseTransactionIsLostFailsEveryChangeInIt) {
    Fixture fixture;
    std::latch entered(1), release(1);
    auto held = fixture.HoldWriter(entered, release);
    std::vector<std::future<void>> writes;
    for (int n = 0; n < 4; ++n)
        writes.push_back(std::async(std::launch::async, [&, n] {
            fixture.writer->Write([n](Connection& db) {
                db.Run("INSERT INTO numbers(n) VALUES($1)", {std::int64_t{n}});
                // As when the engine rolls the whole transaction back on an error.
                if (n == 2) db.Script("ROLLBACK");
            });
        }));
    fixture.WaitForQueue(4);
    release.count_down();
    held.get();
    for (auto& write : writes) EXPECT_THROW(write.get(), StorageError);
    EXPECT_TRUE(StoredRows(fixture.file).empty());
    // The writer goes on after the loss.
    fixture.writer->Write([](Connection& db) { db.Run("INSERT INTO numbers(n) VALUES(100)"); });
    EXPECT_TRUE(StoredRows(fixture.file).count(100));
}

TEST(RequestLog, AddingNeverWaitsForASlowSinkAndFlushWritesEveryLineInOrder) {
    std::latch unblock(1);
    std::mutex mutex;
    std::vector<std::string> written;
    RequestLog log([&](const std::string& line) {
        unblock.wait();
        std::lock_guard lock(mutex);
        written.push_back(line);
    });
    // The sink is stuck; if adding waited for it this would never end and
    // the future below would not be ready.
    auto adding = std::async(std::launch::async, [&] {
        for (int i = 0; i < 1000; ++i) log.Add("line " + std::to_string(i));
    });
    ASSERT_EQ(adding.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    unblock.count_down();
    log.Flush();
    std::lock_guard lock(mutex);
    ASSERT_EQ(written.size(), 1000u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(written[static_cast<std::size_t>(i)], "line " + std::to_string(i));
}

TEST(RequestLog, LinesPastTheBoundAreDroppedAndCounted) {
    std::latch entered(1), unblock(1);
    std::vector<std::string> written;
    // Room for two lines of ten bytes while the sink is stuck on the first.
    RequestLog log(
        [&](const std::string& line) {
            if (written.empty()) {
                entered.count_down();
                unblock.wait();
            }
            written.push_back(line);
        },
        20);
    log.Add("0123456789");
    entered.wait();
    for (int i = 0; i < 5; ++i) log.Add("line " + std::to_string(i) + "...");
    unblock.count_down();
    log.Flush();
    EXPECT_EQ(written, (std::vector<std::string>{"0123456789", "line 0...", "line 1...",
                                                 "log: 3 lines dropped, the log could not keep up"}));
}
