#pragma once
// sba import <result folder> [--session <folder>] [--server <host>] [--summary]: imports the folder's
// result (with --summary a new session's summary data only) into the session in the folder (its
// session file and analysis database) as a client of the automation server, and prints the rows
// per table. Exit codes: 0 imported, 2 bad usage or input, 3 failed, 4 cancelled.
#include <string>
#include <vector>

namespace sba {

int ImportCommand(const std::vector<std::string>& args);

}  // namespace sba
