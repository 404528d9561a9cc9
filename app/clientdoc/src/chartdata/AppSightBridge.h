#pragma once
// The process-wide path of the outside diagnostics bridge library. Graphs offer the link to it
// only while the path is set; the host sets it, and it is empty otherwise.
#include <string>

namespace sba {

std::string GetAppSightBridgePath();
void SetAppSightBridgePath(const std::string& path);

}  // namespace sba
