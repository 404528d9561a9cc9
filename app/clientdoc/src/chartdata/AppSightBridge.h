#pragma once
// The process-wide file name of the outside diagnostics bridge library, which lies in the host
// executable's folder. Graphs offer the link to it only while the name is set; the automation
// server reads it from the general settings, and it is empty otherwise.
#include <string>

namespace sba {

std::string GetAppSightBridgePath();
// A name that is not one plain file name counts as none (logged).
void SetAppSightBridgePath(const std::string& path);

}  // namespace sba
