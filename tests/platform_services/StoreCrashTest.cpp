#include "StoreCrashLayout.h"
#include "TempFolder.h"
#include "platform/core/Log.h"
#include "platform/store/SettingsStore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace Engine;

namespace {

struct Child {
    pid_t pid = -1;
    int output = -1;
};

Child SpawnWriter(const std::filesystem::path& store, unsigned seed) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    std::string program = STORE_CRASH_WRITER;
    std::string path = store.string();
    std::string seedText = std::to_string(seed);
    char* argv[] = {program.data(), path.data(), seedText.data(), nullptr};
    Child child;
    if (posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv, environ) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    child.output = pipeEnds[0];
    return child;
}

/// Reads whole lines from the child until it has reported `count` commits (or
/// until end of output); returns the last generation reported, 0 for none.
int ReadReports(int fd, std::string& buffer, int count, int last) {
    int seen = 0;
    char chunk[256];
    while (count < 0 || seen < count) {
        std::size_t newline;
        while ((newline = buffer.find('\n')) != std::string::npos) {
            last = std::stoi(buffer.substr(0, newline));
            buffer.erase(0, newline + 1);
            if (count >= 0 && ++seen >= count) return last;
        }
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
    return last;
}

} // namespace

// A child streams generations of writes, flushes and batches into one store and
// is killed with SIGKILL at random points, many times over the same file. After
// every kill each key must hold the same generation: the last one the child
// reported as committed, or the one right after it (committed but not yet
// reported). Anything else is a torn, lost or reset commit.
TEST(StoreCrashTest, KilledWritersLeaveTheStoreAsOfACompletedCommit) {
    Testing::TempFolder folder;
    std::filesystem::path file = folder / "settings.db";
    std::mt19937 random(20261223);
    constexpr int KILLS = 200;
    int stored = 0;
    for (int round = 0; round < KILLS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Child child = SpawnWriter(file, static_cast<unsigned>(random()));
        ASSERT_GT(child.pid, 0);
        // Some kills land while the child opens (and recovers) the store, the
        // rest after a random number of commits, at a random moment after it.
        std::string buffer;
        int reported = stored;
        int waitFor = static_cast<int>(random() % 8) - 1;
        if (waitFor > 0) { reported = ReadReports(child.output, buffer, waitFor, reported); }
        usleep(static_cast<useconds_t>(random() % 3000));
        kill(child.pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own, status " << status;
        reported = ReadReports(child.output, buffer, -1, reported);
        close(child.output);

        LogCapture log;
        SettingsStore store(file);
        ASSERT_TRUE(log.Lines(LogLevel::Error).empty()) << log.Lines(LogLevel::Error)[0];
        ASSERT_FALSE(store.FilePath().empty());
        int generation = store.GetInt(CrashLayout::GENERATION_KEY, 0);
        ASSERT_GE(generation, reported) << "a reported commit was lost";
        ASSERT_LE(generation, reported + 1);
        ASSERT_GE(generation, stored) << "the store went back in time";
        if (generation > 0) {
            for (int i = 0; i < CrashLayout::KEY_COUNT; ++i) {
                ASSERT_EQ(store.GetInt(CrashLayout::Key(i), -1), generation) << CrashLayout::Key(i);
            }
            ASSERT_EQ(store.GetString(CrashLayout::TEXT_KEY), CrashLayout::Text(generation));
            ASSERT_TRUE(CrashLayout::IsBlobOf(store.GetString(CrashLayout::BLOB_KEY), generation));
        }
        stored = generation;
    }
}
