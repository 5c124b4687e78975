// Load on pups-backend server processes that share one database, as behind a
// load balancer: 1, 2 and 4 processes, the clients spread over them, on a
// SQLite file and on a throwaway PostgreSQL cluster. Prints a table of
// requests per second, latency percentiles and where the processor time went.
#include "BackendTestSupport.h"
#include "PostgresCluster.h"
#include "platform/core/Assets.h"

#include <httplib.h>
#include <libpq-fe.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
using SteadyClock = std::chrono::steady_clock;

// The defaults in this text are written out by hand; a change in Options has to be repeated here.
const char* const USAGE = R"(usage: bench_backend_processes [options]

Starts pups-backend server processes on one database and measures them under load.

  --engines LIST           sqlite,postgresql (default both)
  --processes LIST         server processes on PostgreSQL (default 1,2,4)
  --sqlite-processes LIST  server processes on the one SQLite file (default 1)
  --clients N              client connections in all, spread over the processes (default 48)
  --seconds S              measured time of each workload (default 3)
  --warmup S               unmeasured time before it (default 0.5)
  --rounds N               the whole matrix N times, interleaved, figures pooled (default 1)
  --db-pool N              --db-pool of each PostgreSQL server process (default 8)
  --durability on|off      on: PostgreSQL's defaults (fsync, synchronous_commit, full_page_writes);
                           off: all three off, as in the tests (default on)
  --server PATH            the pups-backend binary to run (default the one built alongside)
)";

struct Options {
    std::vector<std::string> Engines{"sqlite", "postgresql"};
    std::vector<int> Processes{1, 2, 4};
    std::vector<int> SqliteProcesses{1};
    // Each client waits for its answer before the next request, so the
    // clients bound the requests in flight: with as few as one process's
    // pool, more processes could not show what they add.
    int Clients = 48;
    double Seconds = 3;
    double Warmup = 0.5;
    int Rounds = 1;
    int Pool = 8;
    bool Durable = true;
    // Built beside this benchmark, in bin/.
    std::string Server = (Engine::ExecutableFolder() / "pups-backend").string();
};

// Being noreturn, it lets Positive and the value lambda end in a call to it without returning
// anything.
[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << "bench_backend_processes: " << problem << "\n\n" << USAGE;
    std::exit(2);
}

// Empty pieces are dropped: "1,,2," gives 1 and 2, and an empty text gives an empty list.
std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> items;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) items.push_back(item);
    return items;
}

// The whole text has to be a number: for "3s" stod stops after one of two characters, so it is
// refused. Text that makes stod throw ends in the same message, and so does zero, which means a
// warm-up cannot be switched off with 0.
double Positive(const std::string& option, const std::string& text) {
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        if (used == text.size() && value > 0) return value;
    } catch (const std::exception&) {}
    Usage(option + " needs a positive number");
}

// Goes through Positive, so "4.0" passes as 4, while 2.5 differs from its cast to 2 and is
// refused.
int Count(const std::string& option, const std::string& text) {
    const double value = Positive(option, text);
    if (value != static_cast<int>(value)) Usage(option + " needs a whole number");
    return static_cast<int>(value);
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Moves i on to the value, so each option may call it only once; the loop's own ++i then
        // steps to the next option.
        const auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) Usage(option + " needs a value");
            return args[++i];
        };
        // Order and duplicates are kept: "1,1" runs that configuration twice, and both runs are
        // pooled in one row.
        const auto counts = [&]() {
            std::vector<int> numbers;
            for (const auto& item : Split(value())) numbers.push_back(Count(option, item));
            if (numbers.empty()) Usage(option + " needs at least one number");
            return numbers;
        };
        if (option == "--help") {
            std::cout << USAGE;
            std::exit(0);
        } else if (option == "--engines") {
            options.Engines = Split(value());
            for (const auto& engine : options.Engines)
                if (engine != "sqlite" && engine != "postgresql") Usage("unknown engine " + engine);
        } else if (option == "--processes")
            options.Processes = counts();
        else if (option == "--sqlite-processes")
            options.SqliteProcesses = counts();
        else if (option == "--clients")
            options.Clients = Count(option, value());
        else if (option == "--seconds")
            options.Seconds = Positive(option, value());
        else if (option == "--warmup")
            options.Warmup = Positive(option, value());
        else if (option == "--rounds")
            options.Rounds = Count(option, value());
        else if (option == "--db-pool")
            options.Pool = Count(option, value());
        else if (option == "--durability") {
            const std::string setting = value();
            if (setting != "on" && setting != "off") Usage("--durability is on or off");
            options.Durable = setting == "on";
        } else if (option == "--server")
            options.Server = value();
        else
            Usage("unknown option " + option);
    }
    return options;
}

// The order of the enumerators is also the order of the rows in the table, through the comparison
// in Key.
enum class Workload { VersionCheck, GameResult, RepeatedPacket };
// All three run in this order on the same database, so the repeated packets meet one that already
// holds the new game results.
constexpr Workload WORKLOADS[] = {Workload::VersionCheck, Workload::GameResult, Workload::RepeatedPacket};

const char* NameOf(Workload workload) {
    switch (workload) {
    case Workload::VersionCheck: return "version check";
    case Workload::GameResult: return "new game result";
    case Workload::RepeatedPacket: return "repeated packet";
    }
    return "";
}

// Processor time in microseconds, user and system.
double ProcessCpu(pid_t pid, pid_t* parent = nullptr) {
    // A process that has ended leaves the text empty; the result is then 0 and *parent stays as
    // the caller set it.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold spaces; the fields count from after it.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 1));
    std::vector<std::string> values;
    // Counted from after the parenthesis, values[0] is the state, values[1] the parent's id, and
    // values[11] and values[12] the user and system time in clock ticks. Nothing after these is
    // needed, so reading stops at 13.
    for (std::string field; fields >> field && values.size() < 13;) values.push_back(field);
    if (values.size() < 13) return 0;
    if (parent) *parent = static_cast<pid_t>(std::stol(values[1]));
    // Ticks to microseconds: at 100 ticks a second, one tick is 10000 us, which is also the
    // smallest step this figure can show.
    static const double tick = 1e6 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    return (std::stod(values[11]) + std::stod(values[12])) * tick;
}

double OwnCpu() {
    // RUSAGE_SELF covers all threads of this process, so the load clients are counted together.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval& time) { return time.tv_sec * 1e6 + static_cast<double>(time.tv_usec); };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

// The postmaster and every process it started (one per connection, and the
// writers in the background).
double ClusterCpu(pid_t postmaster) {
    double total = ProcessCpu(postmaster);
    // With the error code, a /proc that cannot be opened gives an empty range instead of an
    // exception, and the postmaster's own time remains.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Only names made of digits alone are processes; the check also keeps stol below from
        // throwing on other entries.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // Stays 0 if the process ends between the listing and the reading, so it matches no
        // postmaster.
        pid_t parent = 0;
        const double cpu = ProcessCpu(static_cast<pid_t>(std::stol(name)), &parent);
        if (parent == postmaster) total += cpu;
    }
    return total;
}

// A connection of the benchmark's own, for what the server can say about its write-ahead log.
class Probe {
public:
    explicit Probe(const std::string& address) : conn_(PQconnectdb(address.c_str())) {
        if (PQstatus(conn_) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn_));
    }
    ~Probe() { PQfinish(conn_); }
    // The destructor closes conn_, so a copy would close the same connection twice.
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    double WalBytes() {
        // Subtracting position 0/0 turns the log position into a plain number of bytes. The log
        // belongs to the whole cluster, so the difference of two readings covers whatever was
        // written in between, in any database.
        PGresult* result = PQexec(conn_, "SELECT pg_current_wal_lsn() - '0/0'");
        // A failed query gives 0. PQresultStatus and PQclear both accept a null result, so that
        // case needs no check of its own.
        const double bytes = PQresultStatus(result) == PGRES_TUPLES_OK ? std::stod(PQgetvalue(result, 0, 0)) : 0;
        PQclear(result);
        return bytes;
    }

private:
    PGconn* conn_;
};

// Running totals at one moment, processor time in microseconds and the log in bytes. They mean
// something only as the difference of two snapshots of the same target.
struct Snapshot {
    SteadyClock::time_point At;
    double Clients = 0;
    double Servers = 0;
    double Database = 0;
    double Wal = 0;
};

// What one configuration sees: the servers' processes and, on PostgreSQL,
// the cluster's.
struct Target {
    std::vector<int> Ports;
    std::vector<pid_t> Servers;
    // Stays 0 on SQLite, where Take then leaves the database figure at 0.
    pid_t Postmaster = 0;
    // Borrowed from main, which keeps the probe alive for all configurations; null on SQLite.
    Probe* Wal = nullptr;

    Snapshot Take() const {
        Snapshot snapshot;
        // The readings follow the clock one by one, in the same order in both snapshots, so the
        // delay before each of them is found at both ends of the window.
        snapshot.At = SteadyClock::now();
        snapshot.Clients = OwnCpu();
        for (const pid_t pid : Servers) snapshot.Servers += ProcessCpu(pid);
        if (Postmaster > 0) snapshot.Database = ClusterCpu(Postmaster);
        if (Wal) snapshot.Wal = Wal->WalBytes();
        return snapshot;
    }
};

// Sums over the clients and rounds of one table row. The single latencies are kept because
// percentiles of separate rounds cannot be combined afterwards.
struct Figures {
    std::vector<double> Micros;
    double Seconds = 0;
    double ClientCpu = 0;
    double ServerCpu = 0;
    double DatabaseCpu = 0;
    double WalBytes = 0;
    long Failures = 0;
    std::string FirstFailure;
};

// Each client thread writes to its own ClientRun, so recording needs no lock; Measure merges them
// after the join.
struct ClientRun {
    std::vector<double> Micros;
    long Failures = 0;
    std::string FirstFailure;
};

httplib::Result Send(httplib::Client& client, Workload workload, int index, const std::string& tag, long serial) {
    // Built once and then only read, so the client threads can share it.
    static const httplib::Headers VERSION{{"GameName", "Dungeon Pups"}, {"GameVersion", "0.1.0"}};
    if (workload == Workload::VersionCheck) return client.Get("/api/players/client", VERSION);
    if (workload == Workload::GameResult) {
        const std::string body =
            R"({"player_id":"load-)" + std::to_string(index) +
            R"(","name":"Load","roster":"[]","history":{"tag":"RESULT","level_seed":"42","id_puppy":1,)"
            R"("game_state":1,"apple":3,"golden_apple":1,"game_time":90,"gained_exp":100}})";
        // Tag, client and serial together make every packet new: client 3's request 17 in the
        // first configuration is "L1-3-17".
        const httplib::Headers headers{{"PacketId", tag + "-" + std::to_string(index) + "-" + std::to_string(serial)}};
        return client.Post("/api/players/client/me", headers, body, "application/json");
    }
    const std::string body = R"({"player_id":"load-repeat-)" + std::to_string(index) +
                             R"(","history":{"game_state":2,"apple":0,"golden_apple":0}})";
    // No serial here: a client sends the same id each time, such as "L1-repeat-3", so only its
    // first request in a configuration is new.
    const httplib::Headers headers{{"PacketId", tag + "-repeat-" + std::to_string(index)}};
    return client.Post("/api/players/client/me", headers, body, "application/json");
}

std::string Failure(const httplib::Result& result) {
    return result ? "status " + std::to_string(result->status) + ": " + result->body
                  : "no answer: " + httplib::to_string(result.error());
}

// Every client sends its requests one after the other on its own keep-alive
// connection, as a game's queue does; only the requests that start and end
// inside the measured window count.
Figures Measure(const Target& target, Workload workload, const Options& options, const std::string& tag) {
    // Atomic because the client threads read both flags while this thread sets them.
    std::atomic<bool> measuring{false};
    std::atomic<bool> stop{false};
    // Sized before the first thread starts and not resized later, so the reference each client
    // holds into it stays valid.
    std::vector<ClientRun> runs(static_cast<std::size_t>(options.Clients));
    std::vector<std::thread> clients;
    for (int index = 0; index < options.Clients; ++index)
        clients.emplace_back([&, index] {
            ClientRun& run = runs[static_cast<std::size_t>(index)];
            // Clients go round the servers in turn: 48 clients on 4 processes make 12 each, and
            // client 5 goes to the second port.
            httplib::Client client("127.0.0.1", target.Ports[static_cast<std::size_t>(index) % target.Ports.size()]);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            // A slow answer under load is a figure, not a failure.
            client.set_read_timeout(60, 0);
            run.Micros.reserve(1 << 16);
            // A failed request also moves serial on, since continue still runs the increment; the
            // next game result gets a fresh packet id.
            for (long serial = 0; !stop; ++serial) {
                // Read before the request starts, so one begun in the warm-up stays uncounted even
                // if its answer falls inside the window.
                const bool counted = measuring;
                const auto start = SteadyClock::now();
                const auto result = Send(client, workload, index, tag, serial);
                const double micros = std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count();
                if (!result || result->status != 200) {
                    // Failures count whenever they happen, in the warm-up too, but only the first
                    // one's text is kept.
                    if (run.Failures++ == 0) run.FirstFailure = Failure(result);
                    continue;
                }
                // The second look at stop drops a request that was answered after the window
                // closed.
                if (counted && !stop) run.Micros.push_back(micros);
            }
        });
    const auto seconds = [](double s) { return std::chrono::duration<double>(s); };
    std::this_thread::sleep_for(seconds(options.Warmup));
    // Taken before measuring is set, as the closing one is taken after stop is set, so the two
    // snapshots enclose the window of the counted requests.
    const Snapshot before = target.Take();
    measuring = true;
    std::this_thread::sleep_for(seconds(options.Seconds));
    stop = true;
    const Snapshot after = target.Take();
    // A client leaves its loop only after its current request has ended. After the joins, runs can
    // be read without a lock.
    for (auto& client : clients) client.join();

    Figures figures;
    // The time really passed between the snapshots, not options.Seconds: a sleep may run over, and
    // taking a snapshot takes time as well.
    figures.Seconds = std::chrono::duration<double>(after.At - before.At).count();
    figures.ClientCpu = after.Clients - before.Clients;
    figures.ServerCpu = after.Servers - before.Servers;
    figures.DatabaseCpu = after.Database - before.Database;
    figures.WalBytes = after.Wal - before.Wal;
    for (auto& run : runs) {
        figures.Micros.insert(figures.Micros.end(), run.Micros.begin(), run.Micros.end());
        // The first failure in the order of the clients, not in time.
        if (run.Failures > 0 && figures.Failures == 0) figures.FirstFailure = run.FirstFailure;
        figures.Failures += run.Failures;
    }
    return figures;
}

// Adds one round to its row. Times are added along with the samples, so rates stay right: two
// rounds of 3000 requests in 3 s each become 6000 in 6 s, still 1000 per second.
void Add(Figures& total, Figures&& more) {
    total.Micros.insert(total.Micros.end(), more.Micros.begin(), more.Micros.end());
    total.Seconds += more.Seconds;
    total.ClientCpu += more.ClientCpu;
    total.ServerCpu += more.ServerCpu;
    total.DatabaseCpu += more.DatabaseCpu;
    total.WalBytes += more.WalBytes;
    // Has to come before the failures are added, or total.Failures would no longer show whether an
    // earlier round had failed.
    if (more.Failures > 0 && total.Failures == 0) total.FirstFailure = more.FirstFailure;
    total.Failures += more.Failures;
}

// Names one table row. The defaulted comparison goes by engine, then processes, then workload, and
// the map prints in that order, "postgresql" before "sqlite". The round is no part of it, which is
// what pools the rounds.
struct Key {
    std::string Engine;
    int Processes;
    Workload Load;
    auto operator<=>(const Key&) const = default;
};

class Servers {
public:
    Servers(const Options& options, const std::string& address, bool postgres, int count,
            const std::filesystem::path& logs) {
        // Every process gets the same address and so works on the same database.
        std::vector<std::string> args{"--db", address};
        // Only PostgreSQL is pooled; leaving the option out for SQLite lets
        // the backend of before the storage interface run here too.
        if (postgres) args.insert(args.end(), {"--db-pool", std::to_string(options.Pool)});
        // One after the other: the first brings a fresh database's schema up.
        for (int i = 0; i < count; ++i) {
            // A log for each process, so that the output of several servers does not mix.
            const auto log = logs / ("server-" + std::to_string(i) + ".log");
            auto& process =
                processes_.emplace_back(std::make_unique<BackendTest::ServerProcess>(options.Server, args, log));
            if (process->Port() == 0)
                throw std::runtime_error("server " + std::to_string(i) + " did not come up:\n" + process->Log());
        }
    }
    ~Servers() {
        // All processes get the signal before the first ServerProcess is destroyed, so they can
        // shut down side by side instead of one after the other.
        for (auto& process : processes_) process->Signal(SIGTERM);
    }
    Servers(const Servers&) = delete;
    Servers& operator=(const Servers&) = delete;

    // Appends to the target, so it expects one with empty lists. The ports and process ids are of
    // use only while this object lives.
    void Describe(Target& target) const {
        for (const auto& process : processes_) {
            target.Ports.push_back(process->Port());
            target.Servers.push_back(process->Pid());
        }
    }

private:
    std::vector<std::unique_ptr<BackendTest::ServerProcess>> processes_;
};

std::string Fixed(double value, int decimals) {
    // snprintf cuts a longer number off at 31 characters instead of writing past the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void PrintTable(const std::map<Key, Figures>& results, const Options& options) {
    std::printf("%-10s %5s  %-16s %9s %9s %9s %7s  %28s %9s\n", "engine", "procs", "workload", "req/s", "p50 us",
                "p99 us", "fails", "cpu us/req client/srv/db", "WAL B/req");
    for (const auto& [key, figures] : results) {
        // Sorting needs a copy, since the results are const here.
        std::vector<double> micros = figures.Micros;
        std::sort(micros.begin(), micros.end());
        const auto at = [&](double q) {
            // A row without a counted request shows 0. Otherwise the position is cut to a whole
            // index: with 150 samples the median is index 75.
            return micros.empty() ? 0.0
                                  : micros[std::min(micros.size() - 1, static_cast<std::size_t>(q * micros.size()))];
        };
        // At least 1, so that a row without samples does not divide by zero.
        const double count = static_cast<double>(std::max<std::size_t>(micros.size(), 1));
        const bool postgres = key.Engine == "postgresql";
        // Processor time of the whole window shared out over the counted requests: 2 s of server
        // time and 10000 requests make 200 us each. SQLite runs inside the server process, so its
        // share is in the server figure and the third place holds a dash.
        const std::string cpu = Fixed(figures.ClientCpu / count, 0) + " / " + Fixed(figures.ServerCpu / count, 0) +
                                " / " + (postgres ? Fixed(figures.DatabaseCpu / count, 0) : "-");
        const std::string wal = postgres ? Fixed(figures.WalBytes / count, 0) : "-";
        std::printf("%-10s %5d  %-16s %9.0f %9.0f %9.0f %7ld  %28s %9s\n", key.Engine.c_str(), key.Processes,
                    NameOf(key.Load), static_cast<double>(micros.size()) / figures.Seconds, at(0.50), at(0.99),
                    figures.Failures, cpu.c_str(), wal.c_str());
        if (figures.Failures > 0) std::printf("    first failure: %s\n", figures.FirstFailure.c_str());
    }
    // Filled by getloadavg inside the call below; its result is tested before Fixed reads the
    // value, and the temporary string lives until printf returns.
    double load = 0;
    std::printf("\n%d clients in all, %.1f s measured per row and round, %d round(s); PostgreSQL %s, --db-pool %d; "
                "%u hardware threads, load average at the end %s\n",
                options.Clients, options.Seconds, options.Rounds,
                options.Durable ? "with fsync, synchronous_commit and full_page_writes on" : "with all three off",
                options.Pool, std::thread::hardware_concurrency(),
                ::getloadavg(&load, 1) == 1 ? Fixed(load, 1).c_str() : "unknown");
}

std::filesystem::path TemporaryFolder() {
    // An array and not a pointer to the literal, because mkdtemp writes the final name over the
    // X's.
    char pattern[] = "/tmp/pups-load-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}
} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    std::map<Key, Figures> results;
    int exitStatus = 0;
    // Declared outside the try block so that the folder is also removed after an exception.
    std::filesystem::path folder;
    try {
        folder = TemporaryFolder();
        // Declared before the probe and so destroyed after it: the probe's connection closes while
        // the cluster still exists.
        std::unique_ptr<BackendTest::PostgresCluster> cluster;
        std::unique_ptr<Probe> probe;
        if (std::find(options.Engines.begin(), options.Engines.end(), "postgresql") != options.Engines.end()) {
            using Durability = BackendTest::PostgresCluster::Durability;
            cluster = BackendTest::PostgresCluster::Create(options.Durable ? Durability::Defaults : Durability::Off);
            if (!cluster) throw std::runtime_error(BackendTest::PostgresCluster::Missing());
            probe = std::make_unique<Probe>(cluster->Address("postgres"));
        }
        // Counts on through all rounds, so neither the log folder nor the packet tag of a
        // configuration comes up twice.
        int configuration = 0;
        // The rounds are the outer loop, so a slow change in the machine's load spreads over all
        // rows instead of hitting one.
        for (int round = 0; round < options.Rounds; ++round)
            for (const auto& engine : options.Engines) {
                const bool postgres = engine == "postgresql";
                for (const int processes : postgres ? options.Processes : options.SqliteProcesses) {
                    // A fresh database for every configuration, so each starts from the same size.
                    const auto logs = folder / ("run-" + std::to_string(++configuration));
                    std::filesystem::create_directories(logs);
                    const std::string address = postgres ? cluster->NewDatabase() : (logs / "backend.sqlite").string();
                    // Lives for one pass of the loop, so these servers are told to stop before the
                    // next configuration starts its own.
                    Servers servers(options, address, postgres, processes, logs);
                    Target target;
                    servers.Describe(target);
                    if (postgres) {
                        target.Postmaster = cluster->ServerPid();
                        target.Wal = probe.get();
                    }
                    for (const Workload workload : WORKLOADS) {
                        std::fprintf(stderr, "round %d: %s, %d process(es), %s\n", round + 1, engine.c_str(), processes,
                                     NameOf(workload));
                        Add(results[Key{engine, processes, workload}],
                            Measure(target, workload, options, "L" + std::to_string(configuration)));
                    }
                }
            }
    } catch (const std::exception& e) {
        std::cerr << "bench_backend_processes: " << e.what() << "\n";
        exitStatus = 1;
    }
    // Also runs after an exception, so configurations measured before it are still shown.
    PrintTable(results, options);
    // A single failed request is enough for a failing exit status, even though the table is
    // complete.
    for (const auto& [key, figures] : results)
        if (figures.Failures > 0) exitStatus = 1;
    std::error_code error;
    // Empty means that making the folder itself failed. With the error code, a removal that fails
    // does not throw out of main.
    if (!folder.empty()) std::filesystem::remove_all(folder, error);
    return exitStatus;
}
