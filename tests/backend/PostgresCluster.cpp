/*
 * Runs a private PostgreSQL server for tests by calling initdb and pg_ctl through the shell, and
 * creates databases on it through libpq. Creation looks for the binaries and makes a temporary
 * folder; the constructor then initialises the data folder inside it and starts the server. Each
 * command goes through one helper that logs its output and throws when it fails. The shared
 * cluster is made at most once per process, and destroying a cluster stops its server before
 * deleting the folder.
 */
#include "PostgresCluster.h"

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace BackendTest {
namespace {
// Why Create last returned nullptr. A failing initdb or pg_ctl throws instead and leaves this
// unchanged.
std::string missing;

std::filesystem::path ServerBinaries() {
    // A folder named in the environment wins and is taken as it is, without looking for initdb in
    // it.
    if (const char* own = std::getenv("PUPS_POSTGRES_BIN"); own && *own) return own;
    // With an error code, a missing folder gives an empty iteration instead of an exception, and
    // the function returns an empty path.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error))
        if (std::filesystem::exists(entry.path() / "bin" / "initdb")) return entry.path() / "bin";
    return {};
}

// Binds to port 0, so that the kernel picks a free port, reads the choice back and closes the
// socket for the server to use it. Returns 0 on failure.
int FreePort() {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(socket);
    return port;
}

// Makes one shell word of the text. Nothing is special inside single quotes but the quote itself,
// which is closed, escaped and reopened: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct Holder {
    std::unique_ptr<PostgresCluster> Cluster;
    bool Tried = false;
};

Holder& Held() {
    // Destroyed at exit, which stops the server.
    static Holder holder;
    return holder;
}
} // namespace

const std::string& PostgresCluster::Missing() { return missing; }

PostgresCluster* PostgresCluster::Shared() {
    Holder& holder = Held();
    if (holder.Tried) return holder.Cluster.get();
    // Set before the attempt, so a failed one, even one that throws, is not repeated for each
    // later test; they get nullptr.
    holder.Tried = true;
    holder.Cluster = Create(Durability::Off);
    return holder.Cluster.get();
}

std::unique_ptr<PostgresCluster> PostgresCluster::Create(Durability durability) {
    const auto bin = ServerBinaries();
    if (bin.empty()) {
        missing = "no PostgreSQL server binaries (initdb, pg_ctl) under /usr/lib/postgresql: "
                  "install the postgresql package (scripts/setup) to run this test";
        return nullptr;
    }
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/pups-postgres-XXXXXX";
    if (!::mkdtemp(pattern)) {
        missing = "cannot make a temporary folder for the cluster";
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<PostgresCluster>(new PostgresCluster(bin, pattern, durability));
}

PostgresCluster::PostgresCluster(std::filesystem::path bin, std::filesystem::path folder, Durability durability)
    : bin_(std::move(bin)), folder_(std::move(folder)), durability_(durability) {
    // initdb refuses to run as root: the cluster then belongs to the
    // postgres user the package made, or to nobody.
    if (::geteuid() == 0) {
        const passwd* owner = ::getpwnam("postgres");
        if (!owner) owner = ::getpwnam("nobody");
        if (!owner) throw std::runtime_error("running as root and no user to own a PostgreSQL cluster");
        user_ = owner->pw_name;
        // mkdtemp opens the folder to its owner alone, so the user that will run the server has to
        // own it.
        if (::chown(folder_.c_str(), owner->pw_uid, owner->pw_gid) != 0)
            throw std::runtime_error("cannot give " + folder_.string() + " to " + *user_);
    }
    // Trust authentication is why the addresses carry no password. Fixed encoding and no locale
    // keep text order independent of the machine's settings.
    Server("initdb -D " + Quoted((folder_ / "data").string()) +
           " -U pups -A trust -E UTF8 --no-locale --no-sync --no-instructions");
    Start();
}

PostgresCluster::~PostgresCluster() {
    try {
        // Stop throws if the server is already down, and an exception must not leave a destructor;
        // the folder is removed either way.
        Stop();
    } catch (const std::exception&) {}
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
}

void PostgresCluster::Server(const std::string& arguments) const {
    const std::string log = (folder_ / "commands.log").string();
    // The arguments begin with the binary's name, so the join gives its full path followed by its
    // options. The shell parses the result, so callers quote their paths.
    std::string command = (bin_ / arguments).string();
    if (user_) command = "runuser -u " + *user_ + " -- " + command;
    // Starts from / because the unprivileged user may have no access to the current folder.
    command = "cd / && " + command + " >> " + Quoted(log) + " 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        throw std::runtime_error("PostgreSQL command failed: " + arguments + "\n" + text.str());
    }
}

void PostgresCluster::Start() {
    // The port stays the same across a stop, so addresses handed out stay good.
    if (port_ == 0) port_ = FreePort();
    // The Unix socket goes into the cluster's own folder, which the server's user can write to,
    // not into a system-wide one.
    std::string settings = "-p " + std::to_string(port_) + " -k " + folder_.string() +
                           " -c listen_addresses=127.0.0.1 -c max_connections=300";
    if (durability_ == Durability::Off) settings += " -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
    // With -w, pg_ctl returns only when the server is ready, so callers can connect at once. The
    // settings are quoted as a whole because -o takes them as one argument.
    Server("pg_ctl -D " + Quoted((folder_ / "data").string()) + " -l " + Quoted((folder_ / "server.log").string()) +
           " -w -o " + Quoted(settings) + " start");
}

void PostgresCluster::Stop() { Server("pg_ctl -D " + Quoted((folder_ / "data").string()) + " -m fast -w stop"); }

pid_t PostgresCluster::ServerPid() const {
    // The first line of the lock file the server writes into its data folder.
    std::ifstream lock(folder_ / "data" / "postmaster.pid");
    // Stays 0 when there is no lock file to read, as after a clean stop.
    pid_t pid = 0;
    lock >> pid;
    return pid;
}

std::string PostgresCluster::Address(const std::string& database) const {
    return "postgresql://pups@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

std::string PostgresCluster::NewDatabase() {
    const std::string name = "test_" + std::to_string(::getpid()) + "_" + std::to_string(++databases_);
    // CREATE DATABASE needs a connection to an existing database, here the "postgres" one that
    // initdb makes. The connection object must be finished even when connecting failed.
    PGconn* admin = PQconnectdb(Address("postgres").c_str());
    std::string error;
    if (PQstatus(admin) != CONNECTION_OK)
        error = PQerrorMessage(admin);
    else {
        // The name is made here from numbers alone.
        PGresult* result = PQexec(admin, ("CREATE DATABASE " + name + " TEMPLATE template0").c_str());
        // Copied into a string before PQclear frees the result that owns the message.
        if (PQresultStatus(result) != PGRES_COMMAND_OK) error = PQresultErrorMessage(result);
        PQclear(result);
    }
    PQfinish(admin);
    if (!error.empty()) throw std::runtime_error("cannot create database " + name + ": " + error);
    return Address(name);
}
} // namespace BackendTest
