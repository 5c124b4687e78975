/*
 * Passes the arguments after the program name to RunTool and exits with its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "Subcommand.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const int status = Pups::DungeonTool::RunTool(args, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
