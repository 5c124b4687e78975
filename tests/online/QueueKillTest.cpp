#include "OnlineHarness.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <set>
#include <sstream>
#include <sys/wait.h>

using namespace OnlineTest;
using nlohmann::json;

namespace {
struct Child {
    pid_t pid = -1;
    int output = -1;
};

Child Spawn(const std::vector<std::string>& args) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        std::vector<char*> argv;
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    return {pid, pipeEnds[0]};
}

// Everything the child wrote; the child has ended when this returns.
std::string Collect(Child& child, int& status) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(child.output, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(child.output);
    ::waitpid(child.pid, &status, 0);
    return text;
}

std::set<int> QueuedLabels(const std::string& output) {
    std::set<int> labels;
    std::istringstream lines(output);
    std::string word;
    int label;
    while (lines >> word)
        if (word == "queued" && lines >> label) labels.insert(label);
    return labels;
}
} // namespace

// Clients killed at many points of a drain, new actions queued meanwhile: after
// a last clean run every action that was stored reached the backend exactly once.
TEST(QueueKill, KilledClientResendsAfterRestartAndTheServerAppliesOnce) {
    const auto folder = FreshFolder("kill");
    LocalBackend backend(folder);
    ASSERT_TRUE(backend.Started());
    // Slow answers, so kills land while a request is out as well as between requests.
    backend.SetFaults({0, 0, "", 25});

    std::set<int> queued;
    for (int run = 0; run < 8; ++run) {
        Child child = Spawn({PUPS_QUEUE_CLIENT_EXE, "--folder", folder.string(), "--url", backend.BaseAddress(),
                             "--label-base", std::to_string(1000 * (run + 1)), "--queue", "3", "--queue-during", "4"});
        ASSERT_GT(child.pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(60 + 37 * run));
        ::kill(child.pid, SIGKILL);
        int status = 0;
        const std::string output = Collect(child, status);
        ASSERT_TRUE(WIFSIGNALED(status)) << "run " << run << " ended before the kill: " << output;
        const auto labels = QueuedLabels(output);
        queued.insert(labels.begin(), labels.end());
    }
    ASSERT_FALSE(queued.empty());

    backend.SetFaults({});
    Child last = Spawn(
        {PUPS_QUEUE_CLIENT_EXE, "--folder", folder.string(), "--url", backend.BaseAddress(), "--label-base", "99000"});
    int status = 0;
    const std::string output = Collect(last, status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("drained"), std::string::npos);

    const json player = backend.Show("device-killed")["players"][0];
    std::multiset<int> received;
    for (const auto& result : player["history"]) received.insert(result["game_time"].get<int>());
    for (const int label : queued) EXPECT_EQ(received.count(label), 1u) << "label " << label;
    for (const int label : received) EXPECT_EQ(received.count(label), 1u) << "label " << label << " applied twice";
    EXPECT_EQ(player["stats"]["total_games"], player["history"].size());

    // Actions cut off by a kill went again after the restart, under their first packet id.
    std::map<std::string, int> deliveries;
    for (const auto& line : backend.Requests())
        if (const auto at = line.find(" packet="); at != std::string::npos) ++deliveries[line.substr(at + 8)];
    int resent = 0;
    for (const auto& [packet, count] : deliveries) resent += count > 1;
    EXPECT_GT(resent, 0);
    std::filesystem::remove_all(folder);
}

// Two runs of the game given one clock, from copies of one profile (one
// device): their sessions start at the same tick, and the backend, which drops
// a packet id it has seen, still records both runs.
TEST(QueueProcesses, TwoRunsAtOneClockFromOneProfileAreBothRecorded) {
    const auto folder = FreshFolder("one-clock");
    LocalBackend backend(folder);
    ASSERT_TRUE(backend.Started());
    std::filesystem::create_directories(folder / "profile");
    std::vector<Child> children;
    for (const char* run : {"1", "2"}) {
        const auto copy = folder / ("run-" + std::string(run));
        std::filesystem::copy(folder / "profile", copy, std::filesystem::copy_options::recursive);
        children.push_back(Spawn({PUPS_QUEUE_CLIENT_EXE, "--folder", copy.string(), "--url", backend.BaseAddress(),
                                  "--label-base", run, "--queue", "1", "--clock", "1798192800"}));
        ASSERT_GT(children.back().pid, 0);
    }
    for (Child& child : children) {
        int status = 0;
        const std::string output = Collect(child, status);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    }
    const json player = backend.Show("device-killed")["players"][0];
    std::set<int> recorded;
    for (const auto& result : player["history"]) recorded.insert(result["game_time"].get<int>());
    EXPECT_EQ(recorded, (std::set<int>{1, 2}));
    std::filesystem::remove_all(folder);
}
