#pragma once
// sba import <result folder> [--session <file>] [--server <host>] [--summary]: imports the folder's
// result (with --summary a new session's summary data only) into the session's analysis database and
// prints the rows per table. Exit codes: 0 imported, 2 bad usage
// or input, 3 failed, 4 cancelled.
#include <string>
#include <vector>

namespace sba {

int ImportCommand(const std::vector<std::string>& args);

}  // namespace sba
