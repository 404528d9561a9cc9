#pragma once
#include <string>
#include <vector>

namespace sba {

// The graph definition files ("*.def") of a session folder, by name without regard to case; with
// ResultGraphsOnly only those whose name begins with "Result".
std::vector<std::string> SessionGraphFiles(const std::string& folder, bool resultGraphsOnly);

}  // namespace sba
