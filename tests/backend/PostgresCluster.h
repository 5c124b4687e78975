#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace BackendTest {
// A throwaway PostgreSQL cluster in a temporary folder on a free loopback
// port, made with the server binaries of the machine and removed at the end.
class PostgresCluster {
public:
    enum class Durability {
        // fsync, synchronous commit and full page writes off: a test does not
        // outlive a crash of the machine, and runs faster without them.
        Off,
        // The server's own defaults (all three on), as a real deployment runs.
        Defaults,
    };

    // The one cluster of this test executable, started on first use, without
    // durability; nullptr when the server binaries are missing (`Missing()`
    // says why).
    static PostgresCluster* Shared();
    // A cluster of the caller's own (a benchmark); nullptr as above.
    static std::unique_ptr<PostgresCluster> Create(Durability durability);
    static const std::string& Missing();

    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;
    ~PostgresCluster();

    // A new empty database of its own; returns its postgresql:// address.
    std::string NewDatabase();
    std::string Address(const std::string& database) const;
    int Port() const { return port_; }
    // The postmaster: the connections' server processes are its children.
    pid_t ServerPid() const;

    // Stops the server (fast: open connections are cut) and starts it again.
    void Stop();
    void Start();

private:
    PostgresCluster(std::filesystem::path bin, std::filesystem::path folder, Durability durability);
    // Runs one of the server's binaries, as an unprivileged user when we are root.
    void Server(const std::string& arguments) const;

    std::filesystem::path bin_;
    std::filesystem::path folder_;
    std::optional<std::string> user_;
    Durability durability_;
    int port_ = 0;
    int databases_ = 0;
};

// In a test of PostgreSQL: skips it, with the reason, when there is no
// cluster; fails it instead when PUPS_REQUIRE_POSTGRES is set (CI).
#define PUPS_REQUIRE_CLUSTER(cluster)                                                                                  \
    auto* cluster = ::BackendTest::PostgresCluster::Shared();                                                          \
    if (!cluster) {                                                                                                    \
        if (std::getenv("PUPS_REQUIRE_POSTGRES")) FAIL() << ::BackendTest::PostgresCluster::Missing();                 \
        GTEST_SKIP() << ::BackendTest::PostgresCluster::Missing();                                                     \
    }
} // namespace BackendTest
