#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Pups::DungeonTool {

/// One subcommand of dungeon-tool. Each lives in its own .cpp file of this
/// folder and registers itself with a file-scope Registration, so adding a
/// subcommand is adding a file:
///
///   namespace { const Registration registered({"render", "draws ...", kUsage, &Run}); }
struct Subcommand {
    std::string_view Name;
    /// One line for the tool's overview.
    std::string_view Summary;
    /// The full text of `dungeon-tool NAME --help`.
    std::string_view Usage;
    /// The arguments after the subcommand's name (never containing --help or
    /// -h: the tool answers those itself). Returns the exit status. Throw
    /// UsageError for bad arguments; any other exception is reported as one
    /// error line and exit status 1.
    int (*Run)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

/// Bad command line: the tool prints the message and a pointer to --help,
/// and exits with status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Registration {
    explicit Registration(const Subcommand& subcommand);
};

/// Every registered subcommand, sorted by name.
const std::vector<Subcommand>& Subcommands();
const Subcommand* FindSubcommand(std::string_view name);

/// Runs the tool on argv-style arguments (without the program name).
int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace Pups::DungeonTool
