/*
 * Exercises the settings store against real SQLite files: typed values, pending writes, batches,
 * and recovery from damaged, locked or unwritable files. Writes collect in memory, where the
 * store's own reads see them, and reach the file at a flush, at the end of the outermost batch or
 * when the store closes. The tests therefore often open a second store on the same file, which
 * shows only what is committed. Log captures check that trouble is reported, and how often. The
 * last test covers how the data folder is chosen from an override and environment variables.
 */
#include "platform/store/SettingsStore.h"
#include "TempFolder.h"
#include "platform/core/Log.h"
#include "platform/store/DataFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <variant>

using namespace Engine;
using Engine::Testing::ReadFile;
using Engine::Testing::TempFolder;

namespace {

// The temporary stream closes at the end of the statement, so the bytes are in the file when this
// returns.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Finds the databases that were set aside as damaged. Their -wal and -shm companions are skipped,
// so one damaged database counts once even if its journal files were moved along with it.
std::vector<std::filesystem::path> DamagedCopies(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.find(".damaged-") != std::string::npos && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos) {
            found.push_back(entry.path());
        }
    }
    return found;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    // Must stay declared before file, whose initializer uses it.
    TempFolder folder;
    std::filesystem::path file = folder / "settings.db";
};

} // namespace

TEST_F(SettingsStoreTest, ValuesSurviveReopeningExactly) {
    struct Text {
        std::string key;
        std::string value;
    };
    // Values that break careless storage: empty text, multi-byte UTF-8, SQL quoting in both key
    // and value, backslashes and a text of 200,000 characters. The NUL case passes its length of
    // 3, because a plain literal would end at the NUL.
    const std::vector<Text> texts = {
        {"PlayerName", "Fido"},
        {"empty", ""},
        {"unicode", "Mela d'oro \xC3\xA8 \xF0\x9F\x90\xB6"},
        {"with nul", std::string("a\0b", 3)},
        {"x'); DROP TABLE settings; --", "'; DELETE FROM settings; --"},
        {"json", R"([{"Id":"S1\t1","Data":"{\"a\":null}"}])"},
        {"long", std::string(200000, 'z')},
    };
    const std::vector<std::pair<std::string, int>> ints = {
        {"zero", 0}, {"MeleRosse", 250}, {"negative", -7}, {"max", INT_MAX}, {"min", INT_MIN}};
    {
        // The inner scope closes this store, so the checks below read from the file and not from
        // its memory.
        SettingsStore store(file);
        for (const auto& [key, value] : texts) store.SetString(key, value);
        for (const auto& [key, value] : ints) store.SetInt(key, value);
        ASSERT_TRUE(store.Flush());
    }
    SettingsStore reopened(file);
    for (const auto& [key, value] : texts) {
        EXPECT_TRUE(reopened.HasKey(key)) << key;
        // The default differs from every stored text, so a lost key cannot pass, not even the one
        // whose value is empty.
        EXPECT_EQ(reopened.GetString(key, "default"), value) << key;
    }
    for (const auto& [key, value] : ints) EXPECT_EQ(reopened.GetInt(key, 12345), value) << key;
}

TEST_F(SettingsStoreTest, DefaultsForAbsentKeysAndKeysOfTheOtherKind) {
    SettingsStore store(file);
    store.SetInt("number", 5);
    store.SetString("text", "7");
    EXPECT_EQ(store.GetInt("absent", 42), 42);
    EXPECT_EQ(store.GetString("absent", "fallback"), "fallback");
    EXPECT_FALSE(store.HasKey("absent"));
    // The kinds are not converted into each other: the text "7" read as an int gives the default,
    // not 7. HasKey, by contrast, answers for either kind.
    EXPECT_EQ(store.GetInt("text", -1), -1);
    EXPECT_EQ(store.GetString("number", "none"), "none");
    EXPECT_TRUE(store.HasKey("number"));
    EXPECT_TRUE(store.HasKey("text"));

    // Writing the other kind replaces the value.
    store.SetString("number", "now text");
    ASSERT_TRUE(store.Flush());
    SettingsStore reopened(file);
    EXPECT_EQ(reopened.GetString("number"), "now text");
    EXPECT_EQ(reopened.GetInt("number", -3), -3);
}

TEST_F(SettingsStoreTest, WritesReachTheFileOnlyAtFlush) {
    SettingsStore writer(file);
    writer.SetInt("MeleOro", 3);
    writer.SetString("PlayerName", "Rex");
    EXPECT_EQ(writer.GetInt("MeleOro"), 3) << "reads see pending writes";
    {
        // A second store on the same file sees only committed values, so the pending writes must
        // be invisible to it.
        SettingsStore other(file);
        EXPECT_FALSE(other.HasKey("MeleOro"));
        EXPECT_FALSE(other.HasKey("PlayerName"));
    }
    ASSERT_TRUE(writer.Flush());
    SettingsStore other(file);
    EXPECT_EQ(other.GetInt("MeleOro"), 3);
    EXPECT_EQ(other.GetString("PlayerName"), "Rex");
}

TEST_F(SettingsStoreTest, ClosingTheStoreFlushesPendingWrites) {
    { SettingsStore(file).SetInt("Tutorial", 1); }
    // Both temporaries end with their statement, so the first store's destructor has written the
    // value before the second one opens the file.
    EXPECT_EQ(SettingsStore(file).GetInt("Tutorial"), 1);
}

TEST_F(SettingsStoreTest, DeleteKeyAndDeleteAllArePendingUntilFlush) {
    {
        SettingsStore store(file);
        store.SetInt("a", 1);
        store.SetInt("b", 2);
        store.SetString("c", "three");
        ASSERT_TRUE(store.Flush());
    }
    SettingsStore store(file);
    store.DeleteKey("a");
    EXPECT_FALSE(store.HasKey("a"));
    // A throwaway store reads the committed state while the delete is still pending in the first
    // one.
    EXPECT_EQ(SettingsStore(file).GetInt("a"), 1) << "the delete is not committed yet";
    ASSERT_TRUE(store.Flush());
    EXPECT_FALSE(SettingsStore(file).HasKey("a"));

    store.DeleteAll();
    // Written after DeleteAll, so it must survive: the erase covers what came before it, not later
    // writes in the same flush.
    store.SetInt("after", 9);
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_FALSE(store.HasKey("c"));
    EXPECT_EQ(SettingsStore(file).GetInt("b"), 2);
    ASSERT_TRUE(store.Flush());
    SettingsStore reopened(file);
    EXPECT_FALSE(reopened.HasKey("b"));
    EXPECT_FALSE(reopened.HasKey("c"));
    EXPECT_EQ(reopened.GetInt("after"), 9);
}

TEST_F(SettingsStoreTest, EntriesListWhatReadsSeeInKeyOrder) {
    using Entries = std::map<std::string, SettingsStore::Value, std::less<>>;
    {
        SettingsStore store(file);
        store.SetInt("b", 2);
        store.SetString("a", "committed");
        store.SetString("gone", "soon");
        // Sets the committed base that the pending changes below are laid over.
        store.Flush();
        // Pending over committed: a new key, a changed kind, a deleted key.
        store.SetString("b", "now a text");
        // Uppercase Z (0x5A) sorts before lowercase a (0x61), because the keys compare by byte and
        // not alphabetically.
        store.SetInt("Z", -1);
        store.DeleteKey("gone");
        EXPECT_EQ(store.Entries(),
                  (Entries{{"Z", -1}, {"a", std::string("committed")}, {"b", std::string("now a text")}}));
    }
    SettingsStore reopened(file);
    // Closing the store above flushed its pending changes, so the list from the file equals the
    // merged list seen before.
    EXPECT_EQ(reopened.Entries(),
              (Entries{{"Z", -1}, {"a", std::string("committed")}, {"b", std::string("now a text")}}));
    // A pending erase of everything hides the committed keys, not later writes.
    reopened.DeleteAll();
    reopened.SetInt("after", 1);
    EXPECT_EQ(reopened.Entries(), (Entries{{"after", 1}}));
}

TEST_F(SettingsStoreTest, SetNowCommitsAtOnceWithWhateverIsPending) {
    SettingsStore store(file);
    store.SetInt("MeleRosse", 10);
    // Commits the whole pending set and not just this key, which is why MeleRosse is found in the
    // file below without a flush.
    ASSERT_TRUE(store.SetStringNow("api_background", "[1]"));
    ASSERT_TRUE(store.SetIntNow("TotalGames", 4));
    SettingsStore other(file);
    EXPECT_EQ(other.GetString("api_background"), "[1]");
    EXPECT_EQ(other.GetInt("MeleRosse"), 10);
    EXPECT_EQ(other.GetInt("TotalGames"), 4);
}

TEST_F(SettingsStoreTest, BatchCommitsOnlyAtItsOutermostEnd) {
    SettingsStore store(file);
    // Opens a new store at each call, so it reports what the file holds at that moment, or -1 when
    // the key is not committed.
    auto committedValue = [&](const char* key) { return SettingsStore(file).GetInt(key, -1); };
    {
        SettingsStore::Batch outer(store);
        store.SetInt("MeleRosse", 50);
        // Inside a batch a flush succeeds without committing anything; the checks below still find
        // the file without these values. SetStringNow is held back in the same way.
        EXPECT_TRUE(store.Flush());
        EXPECT_TRUE(store.SetStringNow("api_background", "[queued]"));
        {
            // The end of a nested batch commits nothing by itself. Its writes wait for the outer
            // one, as the -1 for "inner" shows.
            SettingsStore::Batch inner(store);
            store.SetInt("inner", 1);
        }
        EXPECT_TRUE(store.InBatch());
        EXPECT_EQ(committedValue("MeleRosse"), -1);
        EXPECT_EQ(committedValue("inner"), -1);
        EXPECT_EQ(SettingsStore(file).GetString("api_background", "none"), "none");
    }
    EXPECT_FALSE(store.InBatch());
    EXPECT_EQ(committedValue("MeleRosse"), 50);
    EXPECT_EQ(committedValue("inner"), 1);
    EXPECT_EQ(SettingsStore(file).GetString("api_background"), "[queued]");
}

// Cancelling must restore the state at the start of the batch, which is not the same as dropping
// all pending writes: pendingBefore was set earlier without a flush and has to survive.
TEST_F(SettingsStoreTest, CancelledBatchesComeToNothing) {
    struct Case {
        const char* name;
        std::function<void(SettingsStore&)> run;
    };
    const std::vector<Case> cases = {
        {"explicit cancel",
         [](SettingsStore& s) {
             s.BeginBatch();
             s.SetInt("x", 2);
             s.DeleteKey("kept");
             s.CancelBatch();
         }},
        {"scope left by an exception",
         [](SettingsStore& s) {
             // The batch is left by unwinding and not by a normal end, so its destructor has to
             // cancel where it would otherwise commit.
             try {
                 SettingsStore::Batch batch(s);
                 s.SetInt("x", 2);
                 s.DeleteAll();
                 throw std::runtime_error("boom");
             } catch (const std::runtime_error&) {}
         }},
        {"nested cancel, outer goes on writing",
         [](SettingsStore& s) {
             SettingsStore::Batch outer(s);
             s.SetInt("x", 2);
             {
                 SettingsStore::Batch inner(s);
                 // Cancelling the inner batch dooms the outer one as well. The write of 3 that
                 // follows is discarded too, and the outer commit returns false.
                 inner.Cancel();
             }
             s.SetInt("x", 3);
             EXPECT_FALSE(outer.Commit());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so nothing stored by one can show up in the next.
        TempFolder own;
        SettingsStore store(own / "s.db");
        store.SetInt("kept", 7);
        ASSERT_TRUE(store.Flush());
        store.SetInt("pendingBefore", 1);
        c.run(store);
        EXPECT_FALSE(store.InBatch());
        EXPECT_FALSE(store.HasKey("x"));
        EXPECT_EQ(store.GetInt("kept"), 7);
        EXPECT_EQ(store.GetInt("pendingBefore"), 1) << "writes from before the batch stay pending";
        // Commits what survived the cancel, so the reopened store shows that neither x nor the
        // deletes reached the file.
        ASSERT_TRUE(store.Flush());
        SettingsStore reopened(own / "s.db");
        EXPECT_FALSE(reopened.HasKey("x"));
        EXPECT_EQ(reopened.GetInt("kept"), 7);
        EXPECT_EQ(reopened.GetInt("pendingBefore"), 1);
    }
}

TEST_F(SettingsStoreTest, UnbalancedBatchCallsAreLoggedAndHarmless) {
    LogCapture log;
    SettingsStore store(file);
    store.SetInt("a", 1);
    EXPECT_FALSE(store.CommitBatch());
    store.CancelBatch();
    // One error from each unmatched call. Neither disturbs the pending write nor leaves a batch
    // open.
    EXPECT_EQ(log.Lines(LogLevel::Error).size(), 2u);
    EXPECT_EQ(store.GetInt("a"), 1);
    EXPECT_FALSE(store.InBatch());
}

TEST_F(SettingsStoreTest, DamagedFileIsKeptAsideAndAFreshStoreStarts) {
    // A real store whose pages are overwritten past the header, and a file that never was a database.
    std::string realDamaged;
    {
        SettingsStore store(folder / "source.db");
        // 400 texts of 300 characters come to about 120,000 bytes, enough to spread over many
        // pages.
        for (int i = 0; i < 400; ++i) store.SetString("key" + std::to_string(i), std::string(300, 'v'));
        ASSERT_TRUE(store.Flush());
    }
    realDamaged = ReadFile(folder / "source.db");
    // Makes sure the loop below has thousands of bytes to overwrite.
    ASSERT_GT(realDamaged.size(), 8192u);
    // Changes every seventh byte from offset 4096 on, so the start of the file still looks like a
    // database. The new byte is the low byte of i * 31: at 4096 that is 0x00, at 4103 it is 0xD9.
    for (std::size_t i = 4096; i < realDamaged.size(); i += 7) realDamaged[i] = static_cast<char>(i * 31);

    const std::vector<std::pair<const char*, std::string>> cases = {
        {"text file", "this is not a settings database, just text\n"},
        {"damaged pages", realDamaged},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        TempFolder own;
        std::filesystem::path damaged = own / "settings.db";
        WriteBytes(damaged, bytes);
        LogCapture log;
        {
            SettingsStore store(damaged);
            // The fresh store takes over the original path; it is the damaged file that gets a new
            // name.
            EXPECT_EQ(store.FilePath(), damaged);
            EXPECT_FALSE(store.HasKey("key1"));
            store.SetInt("fresh", 1);
            ASSERT_TRUE(store.Flush());
        }
        // A single error has to carry both the fact of the damage and the path of the copy, so
        // that the user can find it.
        ASSERT_EQ(log.Lines(LogLevel::Error).size(), 1u);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "is damaged"));
        auto copies = DamagedCopies(own.Path());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(ReadFile(copies[0]), bytes) << "the damaged file is kept byte for byte";
        EXPECT_TRUE(log.Contains(LogLevel::Error, copies[0].string()));
        // Opening the path once more shows that the replacement is a sound database holding the
        // new value.
        EXPECT_EQ(SettingsStore(damaged).GetInt("fresh"), 1);
        EXPECT_EQ(DamagedCopies(own.Path()).size(), 1u) << "the fresh store is not treated as damaged";
    }
}

namespace {

// A profile of about the size a player builds up: integers and texts of many lengths.
std::map<std::string, std::variant<int, std::string>> ProfileOf300Keys() {
    std::map<std::string, std::variant<int, std::string>> profile;
    for (int i = 0; i < 300; ++i) {
        std::string key = "profile." + std::to_string(i);
        // Every third key holds an int, giving 100 ints and 200 texts. Key 3 gets 3 * 1000 - 7 =
        // 2993; key 1 gets 30 + 37 = 67 times the letter b. Text lengths stay between 30 and 249,
        // and the result is the same at every run.
        if (i % 3 == 0)
            profile[key] = i * 1000 - 7;
        else
            profile[key] = std::string(static_cast<std::size_t>(30 + (i * 37) % 220), static_cast<char>('a' + i % 26));
    }
    return profile;
}

// Tells the recovery test which pages to ruin and how many rows go with each.
struct PageLayout {
    std::size_t pageSize = 0;
    /// Pages of the settings table's leaves, in file order, with how many rows each holds.
    std::vector<std::pair<std::size_t, int>> tableLeaves;
};

// Reads the page structure straight from the bytes of an SQLite file, without the library, so the
// expected losses do not depend on the code under test. The input must be an intact database,
// since nothing here checks its header.
PageLayout LayoutOf(const std::string& bytes) {
    PageLayout layout;
    // Plain char may be signed. Without the cast, bytes from 0x80 up would turn negative and spoil
    // the shifts below.
    const auto byteAt = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    // The page size is a big-endian 16-bit number at offset 16: the bytes 0x10 0x00 give 4096.
    layout.pageSize = static_cast<std::size_t>(byteAt(16) << 8 | byteAt(17));
    // 65536 does not fit in 16 bits, so the format stores it as 1.
    if (layout.pageSize == 1) layout.pageSize = 65536;
    // Page 1 starts with the file header; every other page starts with its own b-tree header.
    for (std::size_t page = 2; page * layout.pageSize <= bytes.size(); ++page) {
        // Pages are numbered from 1, so with 4096-byte pages page 3 starts at offset 8192.
        const std::size_t start = (page - 1) * layout.pageSize;
        constexpr unsigned char TABLE_LEAF = 0x0d;
        // The row count is the big-endian pair at offset 3 of the page header: 0x00 0x16 means 22
        // rows.
        if (byteAt(start) == TABLE_LEAF)
            layout.tableLeaves.emplace_back(page, byteAt(start + 3) << 8 | byteAt(start + 4));
    }
    return layout;
}

} // namespace

TEST_F(SettingsStoreTest, DamagedFileGivesEveryRowThatCanStillBeReadToTheFreshStore) {
    const auto profile = ProfileOf300Keys();
    {
        SettingsStore store(folder / "source.db");
        for (const auto& [key, value] : profile) {
            if (const int* number = std::get_if<int>(&value))
                store.SetInt(key, *number);
            else
                store.SetString(key, std::get<std::string>(value));
        }
        ASSERT_TRUE(store.Flush());
    }
    // Taken after the store has closed, so the copy does not come from a database still in use.
    const std::string intact = ReadFile(folder / "source.db");
    const PageLayout layout = LayoutOf(intact);
    // Ruining one leaf must leave intact leaves on both sides of the middle one, so that recovery
    // has to get past the gap.
    ASSERT_GE(layout.tableLeaves.size(), 5u) << "the profile must span several pages";

    // Returns a copy of the intact file with one whole page filled with 0xA5. The page's own
    // header goes too, so none of its rows can be found.
    const auto overwritePage = [&](std::size_t page) {
        std::string bytes = intact;
        for (std::size_t i = 0; i < layout.pageSize; ++i) bytes[(page - 1) * layout.pageSize + i] = '\xa5';
        return bytes;
    };
    // With five leaves this is index 2, the third one. The pair holds the page number and its row
    // count, which becomes the expected loss.
    const auto middle = layout.tableLeaves[layout.tableLeaves.size() / 2];
    const auto last = layout.tableLeaves.back();
    std::string flipped = intact;
    // The fixed seed makes the same bytes flip at every run, so a failure can be repeated.
    std::mt19937 random(25);
    // Offsets start at the second page, which leaves the file header and the rest of page 1 alone.
    // The XOR with 0xFF inverts all eight bits of the chosen byte.
    for (int i = 0; i < 20; ++i) flipped[layout.pageSize + random() % (intact.size() - layout.pageSize)] ^= '\xff';

    struct Case {
        const char* name;
        std::string bytes;
        /// Rows that cannot come back; -1 where bytes were flipped at random.
        int lost;
    };
    const std::vector<Case> cases = {
        {"one damaged page in the middle", overwritePage(middle.first), middle.second},
        {"the last page, which holds the highest row", overwritePage(last.first), last.second},
        {"20 flipped bytes", flipped, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder own;
        const std::filesystem::path damaged = own / "settings.db";
        WriteBytes(damaged, c.bytes);
        LogCapture log;
        // Counts the keys that come back with exactly their old value.
        std::size_t exact = 0;
        {
            SettingsStore store(damaged);
            for (const auto& [key, value] : profile) {
                // The default is one more than the expected number, so a missing key cannot count
                // as a match. For texts "absent" does the same job, since the profile's texts are
                // runs of a single letter.
                if (const int* number = std::get_if<int>(&value))
                    exact += store.HasKey(key) && store.GetInt(key, *number + 1) == *number;
                else
                    exact += store.GetString(key, "absent") == std::get<std::string>(value);
            }
            store.SetInt("fresh", 1);
            ASSERT_TRUE(store.Flush());
        }
        const auto copies = DamagedCopies(own.Path());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(ReadFile(copies[0]), c.bytes) << "the damaged file is kept byte for byte";
        const auto errors = log.Lines(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        if (c.lost >= 0) {
            // Every row outside the ruined page must return, not just some of them.
            EXPECT_EQ(exact, profile.size() - static_cast<std::size_t>(c.lost));
            // The log must state the same figures: a page of 20 rows out of 300 keys reads
            // "carried 280 keys into it, 20 lost".
            const std::string counts = "carried " + std::to_string(profile.size() - static_cast<std::size_t>(c.lost)) +
                                       " keys into it, " + std::to_string(c.lost) + " lost";
            EXPECT_NE(errors[0].find(counts), std::string::npos) << errors[0];
        } else {
            // Where the flips land decides the loss, so there is only a lower bound: 300 keys less
            // one for each of the 20 flipped bytes.
            EXPECT_GE(exact, 280u) << errors[0];
            EXPECT_NE(errors[0].find("carried "), std::string::npos) << errors[0];
        }
        // What was carried over is committed to the new file, not only held in memory.
        SettingsStore reopened(damaged);
        std::size_t stored = 0;
        for (const auto& [key, value] : profile) stored += reopened.HasKey(key);
        // Counts keys whatever their value, so it may exceed exact when a row came back with
        // altered content, but it must not fall below it.
        EXPECT_GE(stored, exact);
        EXPECT_EQ(reopened.GetInt("fresh"), 1);
    }
}

TEST_F(SettingsStoreTest, UnusableFileLeavesAWorkingStoreInMemory) {
    // A folder under the database's name cannot be opened as a file by any user, root included.
    std::filesystem::create_directories(folder / "a-folder.db");
    LogCapture log;
    SettingsStore store(folder / "a-folder.db");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "in memory only"));
    // An empty path is how the store shows that no file stands behind it.
    EXPECT_TRUE(store.FilePath().empty());
    EXPECT_TRUE(DamagedCopies(folder.Path()).empty()) << "a file that cannot be opened is not damaged";
    EXPECT_FALSE(store.CanSave());
    store.SetString("k", "v");
    // Flush has to report false even though the value stays readable, or a caller would believe
    // the progress was saved.
    EXPECT_FALSE(store.Flush()) << "kept in memory is not saved";
    EXPECT_EQ(store.GetString("k"), "v");
}

TEST_F(SettingsStoreTest, FileThatCannotBeWrittenIsPlayedReadOnlyAndSavesNothing) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& folder)> block;
        std::function<void(const std::filesystem::path& folder)> unblock;
    };
    // The journal's names taken by folders stop root too, as a full disk or a
    // read-only folder does: the journal cannot be created beside the file.
    std::vector<Case> cases = {{"journal cannot be created",
                                [](const std::filesystem::path& at) {
                                    // SQLite's write-ahead log needs these two names beside the
                                    // database. The store that created the file has closed by now,
                                    // so they are free for the folders to take.
                                    std::filesystem::create_directory(at / "settings.db-wal");
                                    std::filesystem::create_directory(at / "settings.db-shm");
                                },
                                [](const std::filesystem::path& at) {
                                    std::filesystem::remove(at / "settings.db-wal");
                                    std::filesystem::remove(at / "settings.db-shm");
                                }}};
    // Permissions do not stop root, so the real read-only folder is only tried by other users.
    if (geteuid() != 0) {
        cases.push_back({"read-only folder",
                         [](const std::filesystem::path& at) {
                             // Without the write bit no entry can be created in the folder, while
                             // read and search rights still let the stored database be opened.
                             std::filesystem::permissions(at, std::filesystem::perms::owner_read |
                                                                  std::filesystem::perms::owner_exec);
                         },
                         [](const std::filesystem::path& at) {
                             // The write bit must return before the later save, and before
                             // anything in the folder can be removed.
                             std::filesystem::permissions(at, std::filesystem::perms::owner_all);
                         }});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder own;
        const std::filesystem::path stored = own / "settings.db";
        {
            SettingsStore store(stored);
            store.SetInt("MeleRosse", 120);
            store.SetString("PlayerName", "Fido");
            ASSERT_TRUE(store.Flush());
        }
        // The reference for checking that the failed saves leave the database file unchanged byte
        // for byte.
        const std::string before = ReadFile(stored);
        c.block(own.Path());
        // Starts after the first store is done, so only messages of the blocked one are counted.
        LogCapture log;
        SettingsStore store(stored);
        EXPECT_EQ(store.GetInt("MeleRosse"), 120) << "what is stored is played";
        EXPECT_EQ(store.GetString("PlayerName"), "Fido");
        EXPECT_FALSE(store.CanSave());
        store.SetInt("MeleRosse", 130);
        EXPECT_FALSE(store.Flush()) << "a save that did not happen is not reported as done";
        // Returns false, yet the value stays pending: TotalGames is found in the file once writing
        // works again.
        EXPECT_FALSE(store.SetIntNow("TotalGames", 1));
        EXPECT_EQ(store.GetInt("MeleRosse"), 130) << "the change stays in memory";
        // Two saves have failed by this point, but the log holds one warning.
        EXPECT_EQ(log.Lines(LogLevel::Warning).size(), 1u) << "warned once, not at every save";
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "progress cannot be saved"));
        EXPECT_TRUE(log.Lines(LogLevel::Error).empty());
        EXPECT_EQ(ReadFile(stored), before);
        EXPECT_TRUE(DamagedCopies(own.Path()).empty());

        // Once writing works again the next save stores everything that waited.
        c.unblock(own.Path());
        // The same store object recovers without being reopened, and CanSave turns true again
        // after the successful save.
        EXPECT_TRUE(store.Flush());
        EXPECT_TRUE(store.CanSave());
        SettingsStore reopened(stored);
        EXPECT_EQ(reopened.GetInt("MeleRosse"), 130);
        EXPECT_EQ(reopened.GetInt("TotalGames"), 1);
        EXPECT_EQ(reopened.GetString("PlayerName"), "Fido");
    }
}

TEST_F(SettingsStoreTest, ReopenSwitchesFilesInPlace) {
    SettingsStore store(file);
    store.SetInt("first", 1);
    // Stands for code that holds a reference to the store: after Reopen it has to work on the new
    // file without being told.
    SettingsStore& same = store;
    // Pending writes go to the old file before the switch. "first" was never flushed explicitly,
    // yet it is found when the old file comes back below.
    ASSERT_TRUE(same.Reopen(folder / "other.db"));
    EXPECT_EQ(store.FilePath(), folder / "other.db");
    EXPECT_FALSE(store.HasKey("first"));
    store.SetInt("second", 2);
    ASSERT_TRUE(store.Reopen(file));
    EXPECT_EQ(store.GetInt("first"), 1) << "pending writes were flushed to the old file";
    EXPECT_FALSE(store.HasKey("second"));
    // The second switch flushed in the same way, so "second" ended up in other.db and not in the
    // first file.
    EXPECT_EQ(SettingsStore(folder / "other.db").GetInt("second"), 2);
}

TEST_F(SettingsStoreTest, FailedFlushKeepsTheWritesPendingForTheNextOne) {
    SettingsStore store(file);
    // Keeps each failing commit short, since the store waits this long for the lock before it
    // gives up.
    store.SetBusyTimeout(std::chrono::milliseconds(50));
    // Another process holding the write lock makes the commit fail.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write and
    // block nobody.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store.SetInt("MeleRosse", 30);
    {
        LogCapture log;
        EXPECT_FALSE(store.Flush());
        EXPECT_TRUE(log.Contains(LogLevel::Error, "flush failed"));
        SettingsStore::Batch batch(store);
        store.SetString("api_background", "[a]");
        // A commit that fails on the lock is not a cancel: it returns false, but the batch's
        // writes stay pending together with the earlier one.
        EXPECT_FALSE(batch.Commit());
    }
    EXPECT_EQ(store.GetInt("MeleRosse"), 30);
    EXPECT_EQ(store.GetString("api_background"), "[a]");
    // Releases the lock, so the next flush can store both values that waited.
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_TRUE(store.Flush());
    SettingsStore reopened(file);
    EXPECT_EQ(reopened.GetInt("MeleRosse"), 30);
    EXPECT_EQ(reopened.GetString("api_background"), "[a]");
}

TEST_F(SettingsStoreTest, CreatesMissingFolders) {
    // Neither a nor b exists yet; opening the store has to create both.
    std::filesystem::path deep = folder / "a" / "b" / "settings.db";
    {
        SettingsStore store(deep);
        store.SetInt("x", 1);
    }
    EXPECT_EQ(SettingsStore(deep).GetInt("x"), 1);
}

namespace {

// Sets or unsets an environment variable for the length of a scope and puts the former state back
// at the end, so the cases do not affect each other or later tests.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name(name) {
        // Copied into a string before Set runs, because changing the variable can invalidate the
        // pointer that getenv returned. A variable that did not exist leaves previous empty and is
        // unset again at the end.
        if (const char* old = std::getenv(name)) previous = old;
        Set(value);
    }
    ~ScopedEnv() { Set(previous); }

private:
    void Set(const std::optional<std::string>& value) {
        // No value means unset, which differs from a variable set to an empty string; the data
        // folder cases use both.
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // Only the pointer is kept, so the name must outlive the object, as string literals do.
    const char* name;
    std::optional<std::string> previous;
};

} // namespace

TEST(DataFolderTest, ChoosesTheFirstSourceThatIsSet) {
    using Opt = std::optional<std::string>;
    struct Case {
        Opt override, own, xdg, home;
        std::string expected;
    };
    // The order is override, PUPS_DATA_DIR, XDG_DATA_HOME, HOME, then a relative folder. An empty
    // own variable counts as unset, and a relative XDG path is ignored in favour of HOME. The
    // first two sources are used as they stand, while the XDG and HOME paths get dungeon-pups
    // appended.
    const std::vector<Case> cases = {
        {"/explicit", "/own", "/xdg", "/home/u", "/explicit"},
        {{}, "/own", "/xdg", "/home/u", "/own"},
        {{}, "", "/xdg", "/home/u", "/xdg/dungeon-pups"},
        {{}, {}, "relative/xdg", "/home/u", "/home/u/.local/share/dungeon-pups"},
        {{}, {}, {}, "/home/u", "/home/u/.local/share/dungeon-pups"},
        {{}, {}, {}, {}, "dungeon-pups-data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        ScopedEnv own("PUPS_DATA_DIR", c.own);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        SetDataFolder(c.override ? std::optional<std::filesystem::path>(*c.override) : std::nullopt);
        EXPECT_EQ(DataFolder(), std::filesystem::path(c.expected));
        // The override outlives the call that set it, so it is cleared here before the next case
        // or another test asks for the folder.
        SetDataFolder(std::nullopt);
    }
}
