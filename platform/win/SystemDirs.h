#pragma once
// The folders and names Windows gave the engine. Every folder is answered with a trailing "/".
#include <string>

namespace sba {

// $XDG_CONFIG_HOME, else $HOME/.config (no trailing "/").
std::string ConfigHome();
// The "Windows directory" holding the product ini and the WIN.INI profile: SBA_WINDOWS_DIR, else
// ConfigHome()/stormbench.
std::string GetWindowsDir();
// The temporary folder: TMPDIR when set and not empty, else /tmp.
std::string GetTempDir();
// The host executable's folder: SBA_HOME when set and not empty, else the folder of /proc/self/exe.
std::string GetHostExeDir();
// The computer's name (at most 256 characters).
std::string GetComputerName();

}  // namespace sba
