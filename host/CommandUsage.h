#pragma once
// The usage of the host's commands, written once: "sba --help" lists them all, "sba <command> --help"
// shows one, and a command refused for bad usage names its own line.
#include <string>

namespace sba {

// "usage: sba <command> <arguments>" of a command of the table; "" for another name.
std::string CommandUsage(const std::string& command);
// The usage line of the command followed by what it does and its exit codes; "" for another name.
std::string CommandHelp(const std::string& command);
// Every command with what it does, and the environment the program reads.
std::string ProgramHelp();

}  // namespace sba
