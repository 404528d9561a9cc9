#pragma once
// The settings log: diagnostic lines in a plain text file, switched on and filtered by level in
// section [Log] of "RORudozaro80.ini" in the Windows directory. The file is opened and closed for
// every line, so it may be read, moved or deleted while the engine runs.
#include <cstdint>
#include <string>

#include "SBTypes.h"

namespace sba {

// Log levels.
constexpr uint8_t llGeneral = 0;   // "gen"
constexpr uint8_t llError = 1;     // "err"
constexpr uint8_t llWarning = 2;   // "wrn"
constexpr uint8_t llFlow = 3;      // "flw"
constexpr uint8_t llParams = 4;    // "prm"
constexpr uint8_t llData = 5;      // "dat"

constexpr const char* ProductIniName = "RORudozaro80.ini";

// Reads the configuration (once, first of the start-up).
void LoadLogSettings();
// The configuration in force.
TLogFileInfo LogFileInfo();
// Appends text and CR LF to the log when it is enabled, has a file name and level is enabled.
// Never raises; a line that cannot be written is lost. Lines of concurrent callers never mix.
void WriteLogLine(const std::string& text, uint8_t level);

}  // namespace sba
