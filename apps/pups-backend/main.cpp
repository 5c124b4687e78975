#include "BackendServer.h"
#include "BackendStore.h"
#include "Schema.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <string>
#include <vector>

using namespace Pups::Backend;

namespace {
const char* const USAGE = R"(usage: pups-backend [options]
       pups-backend show --db DATABASE [--player ID]
       pups-backend migrate --db DATABASE

Serves the Dungeon Pups backend over HTTP, storing players in SQLite or PostgreSQL.

  --host ADDRESS       address to listen on (default 127.0.0.1)
  --port N             port to listen on, 0 for any free one (default 8642)
  --db DATABASE        a SQLite file, or a PostgreSQL address
                       postgresql://USER[:PASSWORD]@HOST[:PORT]/NAME (default
                       $PUPS_BACKEND_DB, else $PUPS_DATA_DIR/backend.sqlite, else
                       $XDG_DATA_HOME/dungeon-pups/backend.sqlite, else
                       ~/.local/share/dungeon-pups/backend.sqlite)
  --db-pool N          connections to the database: on PostgreSQL all of them (default 8); on
                       SQLite the readers beside the one writer (default 4)
  --base-path PATH     path the endpoints live under, ending in "api/" (default /api/)
  --min-version V      answer "UPDATE" to clients below V (numbers compared one by one)
  --max-body BYTES     larger bodies are refused with 413 (default 4194304)
  --fault-status CODE  answer CODE instead of serving (used with the two below)
  --fault-first N      ... to the first N requests
  --fault-path PATH    ... only to requests of PATH (relative to the base path); every one
                       of them unless --fault-first is given
  --delay-ms MS        hold every answer back MS milliseconds
  --help               this text

show prints {"players":[...],"dead_letters":N} as JSON. migrate brings the database's
schema up to date and exits; the server does the same when it starts.
GET <base path>health answers 200 with the engine and schema version, 503 without a database.
)";

// The game's own data folder, so one command gives a backend next to the profile.
std::string DefaultDatabase() {
    if (const char* address = std::getenv("PUPS_BACKEND_DB"); address && *address) return address;
    std::filesystem::path folder;
    if (const char* own = std::getenv("PUPS_DATA_DIR"); own && *own)
        folder = own;
    else if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        folder = std::filesystem::path(data) / "dungeon-pups";
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::filesystem::path(home) / ".local" / "share" / "dungeon-pups";
    else
        folder = "dungeon-pups-data";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return (folder / "backend.sqlite").string();
}

[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << "pups-backend: " << problem << "\n\n" << USAGE;
    std::exit(2);
}

int Number(const std::string& option, const std::string& text, long long low, long long high) {
    try {
        std::size_t used = 0;
        const long long value = std::stoll(text, &used);
        if (used == text.size() && value >= low && value <= high) return static_cast<int>(value);
    } catch (const std::exception&) {}
    Usage(option + " needs a number from " + std::to_string(low) + " to " + std::to_string(high));
}

struct ToolOptions {
    std::string Db;
    std::optional<std::string> Player;
};

// The options of show and migrate.
ToolOptions ToolArguments(const std::vector<std::string>& args, bool withPlayer) {
    ToolOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) Usage(args[i] + " needs a value");
            return args[++i];
        };
        if (args[i] == "--db")
            options.Db = value();
        else if (args[i] == "--player" && withPlayer)
            options.Player = value();
        else if (args[i] == "--help") {
            std::cout << USAGE;
            std::exit(0);
        } else
            Usage("unknown option " + args[i]);
    }
    if (options.Db.empty()) Usage("needs --db DATABASE");
    return options;
}

int Show(const std::vector<std::string>& args) {
    const ToolOptions options = ToolArguments(args, true);
    if (ParseStorageAddress(options.Db).Engine == "sqlite" && !std::filesystem::exists(options.Db)) {
        std::cerr << "pups-backend: no database at " << options.Db << "\n";
        return 1;
    }
    BackendStore store(options.Db, {}, true);
    std::cout << store.Show(options.Player).dump() << std::endl;
    return 0;
}

int MigrateCommand(const std::vector<std::string>& args) {
    const ToolOptions options = ToolArguments(args, false);
    auto storage = OpenStorage(options.Db);
    const MigrationResult result = Migrate(*storage);
    std::cout << MaskedAddress(options.Db) << ": schema version " << result.From;
    if (result.To != result.From) std::cout << " upgraded to " << result.To;
    std::cout << " (" << storage->Engine() << ")" << std::endl;
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (!args.empty() && args[0] == "show") return Show({args.begin() + 1, args.end()});
        if (!args.empty() && args[0] == "migrate") return MigrateCommand({args.begin() + 1, args.end()});

        ServerOptions options;
        std::string db;
        int pool = 0;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& option = args[i];
            const auto value = [&]() -> std::string {
                if (i + 1 >= args.size()) Usage(option + " needs a value");
                return args[++i];
            };
            if (option == "--help" || option == "-h") {
                std::cout << USAGE;
                return 0;
            } else if (option == "--host")
                options.Host = value();
            else if (option == "--port")
                options.Port = Number(option, value(), 0, 65535);
            else if (option == "--db")
                db = value();
            else if (option == "--db-pool")
                pool = Number(option, value(), 1, 1000);
            else if (option == "--base-path")
                options.BasePath = value();
            else if (option == "--min-version")
                options.MinVersion = value();
            else if (option == "--max-body")
                options.MaxBodyBytes = static_cast<std::size_t>(Number(option, value(), 1, 1 << 30));
            else if (option == "--fault-status")
                options.Faults.Status = Number(option, value(), 100, 599);
            else if (option == "--fault-first")
                options.Faults.First = Number(option, value(), 0, 1 << 30);
            else if (option == "--fault-path")
                options.Faults.Path = value();
            else if (option == "--delay-ms")
                options.Faults.DelayMs = Number(option, value(), 0, 600000);
            else
                Usage("unknown option " + option);
        }
        if (options.BasePath.empty() || options.BasePath.front() != '/')
            options.BasePath.insert(options.BasePath.begin(), '/');
        if (options.BasePath.size() < 4 || options.BasePath.compare(options.BasePath.size() - 4, 4, "api/") != 0)
            Usage("--base-path must end in \"api/\"");
        if ((options.Faults.First > 0 || !options.Faults.Path.empty()) && options.Faults.Status == 0)
            options.Faults.Status = 500;
        if (db.empty()) db = DefaultDatabase();

        // Signals are taken by one thread with sigwait, so the server stops cleanly
        // instead of being cut off inside a transaction.
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);

        BackendStore store(StoreOptions{db, pool, false, {}, {}, {}});
        store.StartPruning(std::chrono::hours(1));
        BackendServer server(store, options);
        if (!server.Bind()) {
            std::cerr << "pups-backend: cannot listen on " << options.Host << ":" << options.Port << "\n";
            return 1;
        }
        std::cerr << "pups-backend listening on http://" << options.Host << ":" << server.Port() << options.BasePath
                  << " (database " << MaskedAddress(db) << ", " << store.Engine() << ")" << std::endl;

        std::thread stopper([&] {
            int signal = 0;
            sigwait(&signals, &signal);
            server.Stop();
        });
        server.Run();
        // Run can also end without a signal (socket error); wake the waiting thread.
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
        // Run returns once the requests in flight have their answers; the
        // store's connections close as it goes.
        std::cerr << "pups-backend stopped" << std::endl;
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "pups-backend: " << e.what() << "\n";
        return 1;
    }
}
