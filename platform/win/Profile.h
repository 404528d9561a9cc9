#pragma once
// The profile store standing for the user's WIN.INI: the ini file "win.ini" in the Windows directory.
// Writing one of [Intl] sDecimal, sThousand, sList, sTime, sDate or sLanguage also changes the
// regional settings object, as the system applies such a change to the user's locale.
#include <string>

namespace sba {

// GetWindowsDir() + "win.ini".
std::string ProfileFileName();

// The value of key in section; false when the key is missing (value unchanged).
bool ReadProfileString(const std::string& section, const std::string& key, std::string& value);
// The value, or def when the key is missing.
std::string GetProfileString(const std::string& section, const std::string& key, const std::string& def);
// Writes the value (creating the file and its folder); false when it cannot be written.
bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value);

}  // namespace sba
