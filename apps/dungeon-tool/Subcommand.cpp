/*
 * Holds the table of subcommands and runs the one a command line names. Registration objects fill
 * the table during static initialisation, and RunTool looks names up in it afterwards. RunTool
 * answers help itself and turns exceptions into a message and a status: 2 for a bad command line,
 * 1 for other standard exceptions.
 */
#include "Subcommand.h"

#include <algorithm>

namespace Pups::DungeonTool {

namespace {

// Function-local, so registrations from other files' static initialisers
// find it constructed whatever the link order.
std::vector<Subcommand>& Registry() {
    static std::vector<Subcommand> registry;
    return registry;
}

void PrintOverview(std::ostream& out) {
    out << "Usage: dungeon-tool SUBCOMMAND [ARGS...]\n"
           "       dungeon-tool SUBCOMMAND --help\n\n"
           "Subcommands:\n";
    for (const Subcommand& sub : Subcommands()) out << "  " << sub.Name << "  " << sub.Summary << "\n";
}

bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

} // namespace

Registration::Registration(const Subcommand& subcommand) {
    auto& registry = Registry();
    // Inserting at the lower bound keeps the table sorted whatever order the registrations run in.
    // The insertion can move entries, so a pointer from FindSubcommand holds only until the next
    // registration.
    const auto at = std::lower_bound(registry.begin(), registry.end(), subcommand.Name,
                                     [](const Subcommand& sub, std::string_view name) { return sub.Name < name; });
    registry.insert(at, subcommand);
}

const std::vector<Subcommand>& Subcommands() { return Registry(); }

const Subcommand* FindSubcommand(std::string_view name) {
    for (const Subcommand& sub : Registry()) {
        if (sub.Name == name) return &sub;
    }
    return nullptr;
}

int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        PrintOverview(err);
        return 2;
    }
    if (IsHelp(args[0]) || args[0] == "help") {
        // An unknown name after help falls through to the overview and still returns 0.
        if (args.size() > 1) {
            if (const Subcommand* sub = FindSubcommand(args[1])) {
                out << sub->Usage;
                return 0;
            }
        }
        PrintOverview(out);
        return 0;
    }
    const Subcommand* sub = FindSubcommand(args[0]);
    if (sub == nullptr) {
        err << "dungeon-tool: unknown subcommand '" << args[0] << "' (see dungeon-tool --help)\n";
        return 2;
    }
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // A help flag anywhere after the name wins, even where it stands as the value of another
    // option.
    if (std::any_of(rest.begin(), rest.end(), IsHelp)) {
        out << sub->Usage;
        return 0;
    }
    // UsageError is itself a std::exception, so its handler must come first, or bad arguments
    // would return 1.
    try {
        return sub->Run(rest, out, err);
    } catch (const UsageError& e) {
        err << "dungeon-tool " << sub->Name << ": " << e.what() << " (see dungeon-tool " << sub->Name << " --help)\n";
        return 2;
    } catch (const std::exception& e) {
        err << "dungeon-tool " << sub->Name << ": " << e.what() << "\n";
        return 1;
    }
}

} // namespace Pups::DungeonTool
