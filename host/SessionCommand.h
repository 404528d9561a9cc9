#pragma once
// sba session <folder>: opens the session in the folder through the automation server (upgrading
// an older one) and lists its results and graphs. Exit codes: 0 opened, 2 bad usage or no
// session file, 3 failed.
#include <string>
#include <vector>

namespace sba {

int SessionCommand(const std::vector<std::string>& args);

}  // namespace sba
