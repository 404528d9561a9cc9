#pragma once
// Stand-ins, declared here until their own units provide them (then this file goes and its users
// include those units): the process-wide settings that the text and file utilities read, and the
// platform's folders.
#include <cstdint>
#include <string>

namespace sba {

extern std::string DelStr;   // separator of list values inside one ini value, "<#>"
extern char DataDelimiter;   // delimiter of value lists in definition files, ","
extern char DecimalChar;     // the regional decimal point; blank until read
extern int64_t ResultSize;   // size of the last result measured by CheckDiskSpace

// The regional thousands separator.
char ThousandSeparatorChar();
// The data directory with a trailing separator, or empty.
std::string GetDataPath();

// The host executable's folder (SBA_HOME overrides), the temporary folder (TMPDIR or /tmp) and
// the Windows directory (SBA_WINDOWS_DIR, else $XDG_CONFIG_HOME/stormbench).
std::string HostExeFolder();
std::string TempFolder();
std::string WindowsFolder();

}  // namespace sba
